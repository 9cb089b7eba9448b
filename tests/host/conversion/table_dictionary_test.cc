/*
 * Loads small dictionary files, written for each case, and checks what is read and what is
 * refused. A load gives either a dictionary, with candidates listed under their UTF-32 reading, or
 * an empty optional with the reason in why. Single lines without an entry are passed over, but a
 * file that yields no entry at all is refused, as are a path that cannot be read and bytes that
 * are not valid UTF-8. The messages are compared too, since they must name the path or the cause.
 */
#include "host/conversion/table_dictionary.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/host/ime/ime_driver.h"

namespace rozu::host {
namespace {

// The two わたし lines merge: 渡し stands in both and is kept once at its first place, then 綿史 follows.
// The CRLF ending must not stick to 渡し, or the two would differ. The blank line and the one
// without a tab add nothing.
TEST(TableDictionary, ReadsReadingsAndCandidatesInOrder) {
  std::string path = testing::temporary_file("table.txt",
                                             "# comment\n"
                                             "わたし\t私\t渡し\r\n"
                                             "\n"
                                             "わたし\t渡し\t綿史\n"
                                             "notab\n"
                                             "がくせい\t学生\n");
  std::string why;
  std::optional<TableDictionary> dict = load_table_dictionary(path, &why);
  ASSERT_TRUE(dict.has_value()) << why;
  // Checked before the lookups below, as operator[] on a map would add a missing reading.
  EXPECT_EQ(dict->entries.size(), 2u);
  EXPECT_EQ(dict->entries[U"わたし"], (std::vector<std::string>{"私", "渡し", "綿史"}));
  EXPECT_EQ(dict->entries[U"がくせい"], (std::vector<std::string>{"学生"}));
  // Counted in characters, not bytes: がくせい has 4, わたし 3.
  EXPECT_EQ(dict->longest_reading, 4u);
}

TEST(TableDictionary, RefusesWhatItCannotRead) {
  std::string why;
  EXPECT_FALSE(load_table_dictionary("/nonexistent/dict", &why).has_value());
  EXPECT_EQ(why, "cannot read the dictionary /nonexistent/dict: No such file or directory");
  // A folder is no dictionary, not an empty one.
  std::string folder = testing::temporary_file("folder", "");
  // The helper leaves a file at this path, which has to go before a folder can take its name.
  std::filesystem::remove(folder);
  std::filesystem::create_directory(folder);
  EXPECT_FALSE(load_table_dictionary(folder, &why).has_value());
  EXPECT_EQ(why, "cannot read the dictionary " + folder + ": Is a directory");
  // 0x82 is a continuation byte in UTF-8 and cannot begin a character.
  std::string path = testing::temporary_file("sjis.txt", "\x82\xED\x82\xBD\t\x8E\x84\n");
  EXPECT_FALSE(load_table_dictionary(path, &why).has_value());
  EXPECT_NE(why.find("not UTF-8"), std::string::npos);
}

// Another kind of file given by mistake would leave every reading in kana.
TEST(TableDictionary, RefusesAFileWithoutAnEntry) {
  struct Case {
    const char* name;
    const char* text;
  };
  // The last case has tabs but only empty fields after them, so a tab alone does not make an
  // entry.
  const Case cases[] = {
      {"empty", ""},
      {"comments only", "# words\n; more\n"},
      {"no tab (a password file)", "root:x:0:0:root:/root:/bin/bash\n"},
      {"readings without candidates", "わたし\t\nがくせい\t\t\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = testing::temporary_file("no-entry.txt", c.text);
    std::string why;
    EXPECT_FALSE(load_table_dictionary(path, &why).has_value());
    EXPECT_EQ(why, "the dictionary " + path + " holds no entry (lines reading<TAB>candidate...)");
  }
  // One entry is enough, even after a line that holds none.
  std::string why;
  std::string path = testing::temporary_file("one-entry.txt", "root:x:0\nわたし\t私\n");
  EXPECT_TRUE(load_table_dictionary(path, &why).has_value()) << why;
}

// Found by fuzz/sjis_fuzz.cc: the input method's UTF-8 check let surrogates, overlong forms and
// code points past U+10FFFF through, so such a dictionary was read.
TEST(TableDictionary, RefusesSurrogatesAndOverlongForms) {
  // The first has its bad bytes in the reading, the others in the candidate, so both fields are
  // covered.
  for (const char* bytes : {"\xED\xBC\xA2\t\xEF\xBD\xB5\n", "a\t\xE0\x81\x81\n",
                            "a\t\xF0\x80\x81\x81\n", "a\t\xF4\x90\x80\x80\n"}) {
    SCOPED_TRACE(bytes);
    std::string why;
    std::string path = testing::temporary_file("bad-utf8.txt", bytes);
    EXPECT_FALSE(load_table_dictionary(path, &why).has_value());
    EXPECT_NE(why.find("not UTF-8"), std::string::npos) << why;
  }
  // The nearest valid neighbours must still load: 9F is the highest second byte allowed after ED,
  // and 8F after F4.
  std::string why;
  std::string path = testing::temporary_file("good-utf8.txt", "\xED\x9F\xBF\t\xF4\x8F\xBF\xBF\n");
  EXPECT_TRUE(load_table_dictionary(path, &why).has_value()) << why;
}

}  // namespace
}  // namespace rozu::host
