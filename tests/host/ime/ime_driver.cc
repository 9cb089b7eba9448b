/*
 * Builds an engine, makes it resident in the driver's own machine and passes each test call
 * through an ImeLink to the parameter block. Typed text is split into key events, each sent by
 * key(), which gathers committed text as it appears. The readers fetch text and attributes from
 * the block by a length field and a pointer field, then turn them into UTF-8 or hex for
 * comparison.
 */
#include "tests/host/ime/ime_driver.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "host/machine/pc98_keyboard.h"
#include "host/script/key_script.h"
#include "tests/test_home.h"

namespace rozu::host::testing {

using namespace param_block;

namespace {

// Options naming no learning file get a new one of their own rather than the default, so that
// every driver starts with nothing learnt.
ImeOptions with_own_learning(ImeOptions options) {
  // Counts across all drivers of the process, so two of them never share a learning file.
  static int serial = 0;
  if (options.learn_path.empty()) {
    options.learn_path = temporary_file("own-learning-" + std::to_string(++serial), "");
    // temporary_file() has just created the file empty; removing it leaves a fresh path with
    // nothing behind it.
    std::filesystem::remove(options.learn_path);
  }
  return options;
}

}  // namespace

ImeDriver::ImeDriver(const ImeSetup& setup) {
  std::string warning;
  std::unique_ptr<Converter> engine = build_engine(setup, &why_, &warning);
  // ime_ and link_ stay null here, so a test must check installed() before it sends keys or reads
  // fields.
  if (engine == nullptr) return;
  ime_ = install_resident_ime(machine_, with_own_learning(setup), std::move(engine));
  link_ = std::make_unique<ImeLink>(machine_);
}

ImeDriver::ImeDriver(const ImeOptions& options, std::unique_ptr<Converter> engine) {
  if (engine == nullptr) {
    why_ = "no engine";
    return;
  }
  ime_ = install_resident_ime(machine_, with_own_learning(options), std::move(engine));
  link_ = std::make_unique<ImeLink>(machine_);
}

uint16_t ImeDriver::field(uint16_t at) const { return link_->field(at); }

uint16_t ImeDriver::call(uint16_t code, uint16_t value, uint16_t item) {
  return link_->call(code, value, item);
}

uint16_t ImeDriver::key(uint16_t code, uint8_t shift) {
  uint16_t status = link_->key(code, shift);
  // Status 2 means this key committed text. It is taken now, so that one type() call can gather
  // several commits.
  if (status == 2) commits_ += commit();
  return status;
}

uint16_t ImeDriver::type(const std::string& keys) {
  uint16_t status = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == '{') {
      size_t end = keys.find('}', i);
      // For "{RET}" this takes "RET"; i then moves to the closing brace and the loop steps past
      // it. An unknown name is recorded as a failure and skipped, leaving the status of the key
      // before.
      std::optional<KeyEvent> named = named_key(keys.substr(i + 1, end - i - 1));
      EXPECT_TRUE(named.has_value()) << keys.substr(i);
      if (named) status = key(named->code, named->shift);
      i = end;
      continue;
    }
    // Works on bytes, not characters: "\xB6" is one half-width kana key.
    std::optional<KeyEvent> typed = byte_key_event(static_cast<uint8_t>(keys[i]));
    EXPECT_TRUE(typed.has_value()) << keys.substr(i);
    if (typed) status = key(typed->code, typed->shift);
  }
  return status;
}

std::string ImeDriver::far_text(uint16_t length_at, uint16_t pointer_at) const {
  return link_->far_text(length_at, pointer_at);
}

static std::string hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char b : bytes) {
    // b is unsigned so that 0xA4 prints as "A4" without sign extension; two digits and the
    // terminator fit in buf.
    std::snprintf(buf, sizeof buf, "%02X", b);
    out += buf;
  }
  return out;
}

std::string ImeDriver::composition() const {
  return sjis_to_utf8(far_text(kCompositionLength, kCompositionText));
}
std::string ImeDriver::composition_attrs() const {
  // There is one attribute per text byte, so the text's length serves here too: 漢字 has 4 bytes and
  // gives 8 hex digits.
  return hex(far_text(kCompositionLength, kCompositionAttrs));
}
// The guide line is reported padded to its full width with blanks of attribute 0; the tests look
// at what stands before the padding.
size_t ImeDriver::guide_used() const {
  std::string text = far_text(kGuideLength, kGuideText);
  std::string attrs = far_text(kGuideLength, kGuideAttrs);
  EXPECT_EQ(text.size(), 80u);
  // A blank with a nonzero attribute belongs to the guide and stops the trimming, so " カナ 単文節 "
  // keeps its last blank and counts 13 bytes.
  size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ' && attrs[n - 1] == 0) --n;
  return n;
}
std::string ImeDriver::guide() const {
  return sjis_to_utf8(far_text(kGuideLength, kGuideText).substr(0, guide_used()));
}
std::string ImeDriver::guide_attrs() const {
  return hex(far_text(kGuideLength, kGuideAttrs).substr(0, guide_used()));
}
std::string ImeDriver::commit() const { return sjis_to_utf8(far_text(kCommitLength, kCommitText)); }

std::string sjis_to_utf8(const std::string& bytes) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  std::string in = bytes;
  // Three times the input is the worst case: a half-width kana grows from one byte to three, a
  // two-byte kanji only from two to three.
  std::string out(bytes.size() * 3 + 4, '\0');
  char* src = in.data();
  size_t src_left = in.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  // iconv lowers dst_left as it writes, so the difference is the length produced. Input it cannot
  // convert ends the result at that point.
  out.resize(out.size() - dst_left);
  return out;
}

std::string temporary_file(const std::string& name, const std::string& text) {
  // In the run's own folder, which goes when the run ends.
  std::filesystem::path dir = rozu::testing::test_run_folder() / "files";
  std::filesystem::create_directories(dir);
  std::string path = (dir / name).string();
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // path is returned. An existing file of that name is overwritten.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

}  // namespace rozu::host::testing
