// nbest_dump: the joint search's best paths at every conversion point of development files, as
// a run of the program (`rozu -g -r`) meets them, for fitting and measuring a rescoring of them.
//
//   nbest_dump [--nbest=N] KEY.jsonl INPUT.txt [KEY.jsonl INPUT.txt ...] > POINTS.jsonl
//
// One JSON object a line and conversion point: the file's stem, the item's index, the point's
// number within its item, the text committed before it in the run (UTF-8), the reading, and the
// N best paths (default 8) as {"text", "score"}, best first; copied two-byte text is a point
// with that text as its one path and score 0.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/conversion/decoder_converter.h"
#include "tools/dev_run.h"

namespace {

using namespace rozu::host;

std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  int nbest = 8;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--nbest=", 0) == 0) {
      nbest = std::atoi(arg.c_str() + 8);
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty() || files.size() % 2 != 0 || nbest < 1) {
    std::fputs("usage: nbest_dump [--nbest=N] KEY.jsonl INPUT.txt [KEY.jsonl INPUT.txt ...]\n",
               stderr);
    return 2;
  }
  for (std::size_t f = 0; f < files.size(); f += 2) {
    std::string error;
    std::optional<rozu::tools::DevSet> set = rozu::tools::load_dev_set(files[f], files[f + 1], &error);
    if (!set) {
      std::fprintf(stderr, "nbest_dump: %s\n", error.c_str());
      return 1;
    }
    std::string why;
    std::unique_ptr<DecoderConverter> converter = DecoderConverter::create(&why);
    if (converter == nullptr || !converter->combined()) {
      std::fprintf(stderr, "nbest_dump: no joint search: %s\n", why.c_str());
      return 1;
    }
    std::string before;
    std::size_t last_item = SIZE_MAX;
    int point = 0;
    rozu::tools::convert_dev_set(*converter, *set, [&](const rozu::tools::PieceVisit& v) {
      if (v.item != last_item) point = 0;
      last_item = v.item;
      std::string line = "{\"file\":" + json_string(set->name) +
                         ",\"item\":" + json_string(set->key[v.item].index) +
                         ",\"point\":" + std::to_string(point++) + ",\"before\":" +
                         json_string(before) + ",\"reading\":" + json_string(v.reading) +
                         ",\"paths\":[";
      if (!v.copied.empty()) {
        line += "{\"text\":" + json_string(v.copied) + ",\"score\":0}";
        before += v.copied;
      } else {
        bool first = true;
        for (search::ScoredPath& p : rozu::tools::scored_paths(*converter, v.reading, nbest)) {
          std::string text;
          for (const auto& s : p.path) text += s.output;
          if (first) before += text;
          line += std::string(first ? "" : ",") + "{\"text\":" + json_string(text) +
                  ",\"score\":" + std::to_string(p.score) + "}";
          first = false;
        }
      }
      line += "]}\n";
      std::fputs(line.c_str(), stdout);
    });
  }
  return 0;
}
