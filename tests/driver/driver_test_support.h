// Test support for the driver: Shift_JIS from UTF-8 text, running the program's parts that end
// the program, and the usage screen as it must appear.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/machine/file_encoding.h"
#include "host/machine/port.h"

namespace rozu::testing {

// The Shift_JIS (CP932) form of a UTF-8 text.
inline std::string sjis(const std::string& utf8) {
  host::EncodingFault fault;
  return host::utf8_to_sjis(utf8, &fault).value_or("<not convertible>");
}

// Runs f; gives the exit status it ended with, or -1000 when it returned.
inline int exit_status_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const host::ProgramTerminated& end) {
    return end.status;
  }
  return -1000;
}

// An argument vector (argv[0] the program name) that stays valid while it lives.
struct Args {
  explicit Args(std::vector<std::string> args) : strings(std::move(args)) {
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(strings.size()); }
  char** argv() { return pointers.data(); }
  std::vector<std::string> strings;
  std::vector<char*> pointers;
};

// The usage screen, byte for byte.
inline std::string expected_usage() {
  return sjis(
      "\033[2J\033[7m  ROZU.EXE ver.1.21 ― ATOK8 による ANK テキスト変換       "
      "ROZU for Linux  2026 \033[0m\n\n"
      " Usage: ROZU [-options] <入力ファイル名> [-o=出力ファイル名]\n"
      "\n"
      "  [options]\t-k   かな漢字変換モード（ﾃﾞﾌｫﾙﾄ: ローマ字漢字変換モード）\n"
      "\t\t-t   単文節変換モード  （ﾃﾞﾌｫﾙﾄ: 連文節変換モード）\n"
      "\t\t-j   自動変換モード    （ﾃﾞﾌｫﾙﾄ: 　　〃　　　　　）\n"
      "\t\t-n   辞書学習なし      （ﾃﾞﾌｫﾙﾄ: 辞書学習モード）\n"
      "\t\t-x   [XFER] が変換キー （ﾃﾞﾌｫﾙﾄ: [SPACE] キーが変換キー）\n"
      "\t\t-g   自動確定モード    （ﾃﾞﾌｫﾙﾄ: マニュアル確定モード）\n"
      "\t\t-s   行頭空白無視モード（ﾃﾞﾌｫﾙﾄ: 行頭の空白類は有効）\n"
      "\t\t-r   改行文字有効モード（ﾃﾞﾌｫﾙﾄ: 空行のみで改行する）\n"
      "\t\t-f   ﾄﾞｯﾄ･ｺﾏﾝﾄﾞ強制変換（ﾃﾞﾌｫﾙﾄ: ﾄﾞｯﾄ･ｺﾏﾝﾄﾞは変換しない）\n"
      "\t\t-l=<処理開始行番号>    （ﾃﾞﾌｫﾙﾄ: １行めから処理する）\n"
      "\t\t-o-  ファイル出力なし  （ﾃﾞﾌｫﾙﾄ: 変換結果をファイル出力する）\n"
      "\t\t-o=<出力ファイル名>    （ﾃﾞﾌｫﾙﾄ: 入力ファイルベース名.$$$）\n"
      "\n"
      "  * スイッチキャラクタには '/' も使えます。\n"
      "  * オプションは大文字・小文字の区別がありません。\n"
      "  * オプション・パラメータの順序は自由です。\n"
      "  * 入力ファイル名は１つしか指定できません。\n");
}

// The error line after the usage screen.
inline std::string error_line(const std::string& utf8_message) {
  return sjis(" \033[47m * " + utf8_message + "\033[m");
}

}  // namespace rozu::testing
