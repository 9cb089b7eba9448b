// nbest_dump: the joint search's best paths at every conversion point of development files, as
// a run of the program (`rozu -g -r`) meets them, for fitting and measuring a rescoring of them.
//
//   nbest_dump [--nbest=N] [--gate=G] KEY.jsonl INPUT.txt [KEY.jsonl INPUT.txt ...] > POINTS.jsonl
//
// One JSON object a line and conversion point: "file" (the input's stem), "item" (its index),
// "point" (its number within the item), "before" (the text committed before it in the run,
// UTF-8), "reading", and the N best paths (default 4), best first, as "candidates" (their texts)
// and "costs" (the search's scores); copied two-byte text is a point with that text as its one
// candidate at cost 0. With --gate=G only the points where a language model would be asked:
// two candidates or more, the second's cost at most G above the first's. Its lines are the
// input of tools/neural/neural_bench and reference_scores.py; tools/neural/fit_rescore.py fits
// the model's weight on both.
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
  int nbest = 4;
  double gate = -1.0;  // none
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--nbest=", 0) == 0) {
      nbest = std::atoi(arg.c_str() + 8);
    } else if (arg.rfind("--gate=", 0) == 0) {
      gate = std::atof(arg.c_str() + 7);
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty() || files.size() % 2 != 0 || nbest < 1) {
    std::fputs(
        "usage: nbest_dump [--nbest=N] [--gate=G] KEY.jsonl INPUT.txt [KEY.jsonl INPUT.txt ...]\n",
        stderr);
    return 2;
  }
  for (std::size_t f = 0; f < files.size(); f += 2) {
    std::string error;
    std::optional<rozu::tools::DevSet> set =
        rozu::tools::load_dev_set(files[f], files[f + 1], &error);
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
      std::vector<std::string> texts;
      std::vector<double> costs;
      if (!v.copied.empty()) {
        texts.push_back(v.copied);
        costs.push_back(0.0);
      } else {
        for (search::ScoredPath& p : rozu::tools::scored_paths(*converter, v.reading, nbest)) {
          texts.push_back(decoder::output_of(p.path));
          costs.push_back(p.score);
        }
      }
      const bool shown = gate < 0 || (texts.size() >= 2 && costs[1] - costs[0] <= gate);
      std::string line = "{\"file\":" + json_string(set->name) +
                         ",\"item\":" + json_string(set->key[v.item].index) +
                         ",\"point\":" + std::to_string(point++) +
                         ",\"before\":" + json_string(before) +
                         ",\"reading\":" + json_string(v.reading);
      if (!texts.empty()) before += texts.front();
      if (!shown) return;
      std::string list;
      std::string cost_list;
      for (std::size_t i = 0; i < texts.size(); ++i) {
        list += std::string(i == 0 ? "" : ",") + json_string(texts[i]);
        cost_list += std::string(i == 0 ? "" : ",") + std::to_string(costs[i]);
      }
      line += ",\"candidates\":[" + list + "],\"costs\":[" + cost_list + "]}\n";
      std::fputs(line.c_str(), stdout);
    });
  }
  return 0;
}
