// Texts of the run (screen titles, guide texts, messages), in Shift_JIS; the UTF-8 text of
// each in the comment above it.
#pragma once

namespace rozu {

// clang-format off
// "ワイルドカードは指定できません\n" (the input name holds '*' or '?')
inline constexpr char MSG_WILDCARD[] = "\x83\x8F\x83" "C\x83\x8B\x83h\x83J\x81[\x83h\x82\xCD\x8Ew\x92\xE8\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\n";
// "入力ファイル名と出力ファイル名が同名です。" (-o= names the input file)
inline constexpr char MSG_SAME_NAMES[] = "\x93\xFC\x97\xCD\x83t\x83@\x83" "C\x83\x8B\x96\xBC\x82\xC6\x8Fo\x97\xCD\x83t\x83@\x83" "C\x83\x8B\x96\xBC\x82\xAA\x93\xAF\x96\xBC\x82\xC5\x82\xB7\x81" "B";
// "\n入力用ファイル（%s）をオープンできません。\n" (with the input name)
inline constexpr char MSG_INPUT_NOT_OPENED[] = "\n\x93\xFC\x97\xCD\x97p\x83t\x83@\x83" "C\x83\x8B\x81i%s\x81j\x82\xF0\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81" "B\n";
// "\nファイル名（%s）を絶対パスにできません。\n" (a name that cannot be made absolute (with the name))
inline constexpr char MSG_NO_ABSOLUTE_NAME[] = "\n\x83t\x83@\x83" "C\x83\x8B\x96\xBC\x81i%s\x81j\x82\xF0\x90\xE2\x91\xCE\x83p\x83X\x82\xC9\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81" "B\n";
// "出力ファイルは既に存在します。 O)verwrite, A)ppend, E)scape :" (the existing-file prompt)
inline constexpr char MSG_OUTPUT_EXISTS[] = "\x8Fo\x97\xCD\x83t\x83@\x83" "C\x83\x8B\x82\xCD\x8A\xF9\x82\xC9\x91\xB6\x8D\xDD\x82\xB5\x82\xDC\x82\xB7\x81" "B O)verwrite, A)ppend, E)scape :";
// "\033[33m * 中止しました。\033[0m\n" (the prompt was refused)
inline constexpr char MSG_STOPPED[] = "\033[33m * \x92\x86\x8E~\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B\033[0m\n";
// "\033[33m * 出力用ファイル（%s）をオープンできません。\033[m\n" (with the output name)
inline constexpr char MSG_OUTPUT_NOT_OPENED[] = "\033[33m * \x8Fo\x97\xCD\x97p\x83t\x83@\x83" "C\x83\x8B\x81i%s\x81j\x82\xF0\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81" "B\033[m\n";
// "\033[33m * 出力用ファイル（%s）に書き込めません。\033[m\n" (a write or flush of the output failed (with the output name))
inline constexpr char MSG_OUTPUT_NOT_WRITTEN[] = "\033[33m * \x8Fo\x97\xCD\x97p\x83t\x83@\x83" "C\x83\x8B\x81i%s\x81j\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x81" "B\033[m\n";
// " 入力 "
inline constexpr char TITLE_INPUT[] = " \x93\xFC\x97\xCD ";
// " 編集 "
inline constexpr char TITLE_EDIT[] = " \x95\xD2\x8FW ";
// " 変換 "
inline constexpr char TITLE_CONVERSION[] = " \x95\xCF\x8A\xB7 ";
// " 挿入 "
inline constexpr char TITLE_INSERT[] = " \x91}\x93\xFC ";
// " 出力 "
inline constexpr char TITLE_OUTPUT[] = " \x8Fo\x97\xCD ";
// " ROZU "
inline constexpr char TITLE_GUIDE[] = " ROZU ";
// "ROZU.EXE ver.%s ― ATOK8 による ANK テキスト変換  " (with the version text)
inline constexpr char TITLE_BAR_FORMAT[] = "ROZU.EXE ver.%s \x81\\ ATOK8 \x82\xC9\x82\xE6\x82\xE9 ANK \x83" "e\x83L\x83X\x83g\x95\xCF\x8A\xB7  ";
// "全確全消後.. [RET]次行 [ESC]中断 [INS]挿入 [DEL]SKIP [CLR]再変換 [HELP]編集"
inline constexpr char GUIDE_MANUAL[] = "\x91S\x8Am\x91S\x8F\xC1\x8C\xE3.. [RET]\x8E\x9F\x8Ds [ESC]\x92\x86\x92" "f [INS]\x91}\x93\xFC [DEL]SKIP [CLR]\x8D\xC4\x95\xCF\x8A\xB7 [HELP]\x95\xD2\x8FW";
// "自動確定変換処理中   [SHIFT]:処理中断"
inline constexpr char GUIDE_AUTO_COMMIT[] = "\x8E\xA9\x93\xAE\x8Am\x92\xE8\x95\xCF\x8A\xB7\x8F\x88\x97\x9D\x92\x86   [SHIFT]:\x8F\x88\x97\x9D\x92\x86\x92" "f";
// "入力文字列編集  [RET]決定  [ESC]無効  [INS]挿入切替"
inline constexpr char GUIDE_EDIT[] = "\x93\xFC\x97\xCD\x95\xB6\x8E\x9A\x97\xF1\x95\xD2\x8FW  [RET]\x8C\x88\x92\xE8  [ESC]\x96\xB3\x8C\xF8  [INS]\x91}\x93\xFC\x90\xD8\x91\xD6";
// "（変換終了）"
inline constexpr char END_OF_INPUT[] = "\x81i\x95\xCF\x8A\xB7\x8FI\x97\xB9\x81j";
// "（変換中断）"
inline constexpr char END_ABORTED[] = "\x81i\x95\xCF\x8A\xB7\x92\x86\x92" "f\x81j";
// "\033[33m%s (%ld) : この行番号" (with the input name and the line number)
inline constexpr char REPORT_LINE[] = "\033[33m%s (%ld) : \x82\xB1\x82\xCC\x8Ds\x94\xD4\x8D\x86";
// "の途中（%d桁め）で処理を中断した。\033[m\n" (with the column)
inline constexpr char REPORT_COLUMN[] = "\x82\xCC\x93r\x92\x86\x81i%d\x8C\x85\x82\xDF\x81j\x82\xC5\x8F\x88\x97\x9D\x82\xF0\x92\x86\x92" "f\x82\xB5\x82\xBD\x81" "B\033[m\n";
// "まで変換処理を行った。\033[m\n"
inline constexpr char REPORT_WHOLE_LINE[] = "\x82\xDC\x82\xC5\x95\xCF\x8A\xB7\x8F\x88\x97\x9D\x82\xF0\x8Ds\x82\xC1\x82\xBD\x81" "B\033[m\n";
// "入力用ファイル（%s）読み込み中にエラーが発生しました" (with the input name)
inline constexpr char MSG_READ_ERROR[] = "\x93\xFC\x97\xCD\x97p\x83t\x83@\x83" "C\x83\x8B\x81i%s\x81j\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x92\x86\x82\xC9\x83G\x83\x89\x81[\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
// "　" (one per leading blank)
inline constexpr char FULL_WIDTH_BLANK[] = "\x81@";
// "□" (one per leading blank in the output area)
inline constexpr char BLANK_BOX[] = "\x81\xA0";
// clang-format on

}  // namespace rozu
