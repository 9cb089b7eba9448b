"""Makes the tiny masked language model fixture of the neural tests and its expected values.

Run from the repository root with the reference environment:

    /work/venv-ref/bin/python tools/neural/make_fixture.py

It writes tests/host/neural/fixtures/tiny-xlmr/: sentencepiece.bpe.model (a small unigram model, the
kind XLM-R's file holds, trained on generated kana/kanji text, without a normaliser to stay small, with the XLM-R layout <unk>=0 <s>=1 </s>=2), config.json and
model.safetensors (a random XLMRobertaForMaskedLM: 2 layers, hidden 32, 4 heads, the tokenizer's
vocabulary plus <pad> and <mask>), and expected.json: the token ids that transformers'
XLMRobertaTokenizer gives for a few sentences, some rows of log-probabilities, and candidate
pseudo-log-likelihoods in both masking modes. Everything is seeded: running it again gives the same
files. The tests only read these files; this tool is not part of the build.
"""

import json
import os
import random
import sys
import tempfile

import sentencepiece as spm
import torch
from transformers import XLMRobertaConfig, XLMRobertaForMaskedLM, XLMRobertaTokenizer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pll  # noqa: E402

OUT = os.path.join("tests", "host", "neural", "fixtures", "tiny-xlmr")

WORDS = (
    "私 東京 大阪 学校 先生 学生 会社 電車 時間 今日 明日 天気 雨 雪 山 川 海 空 花 猫 犬 本 "
    "新聞 手紙 映画 音楽 料理 友達 家族 仕事 名前 言葉 日本語 漢字 変換 入力 文字 機械 "
    "ファイル テキスト プログラム コンピュータ メール データ"
).split()
PARTICLES = "は が を に で と も の へ から まで".split()
ENDINGS = "です。 でした。 ます。 ました。 だ。 ない。 たい。 ください。".split()
VERBS = "行き 来 見 読み 書き 食べ 話し 聞き 使い 作り 送り 開き".split()

# Sentences whose ids are checked against transformers' tokenizer, and the scoring cases.
SENTENCES = [
    "私は学校へ行きます。",
    "今日の天気は雨でした。",
    "ファイルを開きテキストを読みます。",
    "鬱蒼とした森で猫が鳴いた",  # characters outside the training text: <unk>
    "東京 大阪",
]
CASES = [
    ("私は", ["学校へ行きます。", "学校へ行きました。", "学生へ行きます。", "学校に行きます。"]),
    ("今日の天気は", ["雨でした。", "雪でした。", "雨です。"]),
    ("", ["猫が好きです。", "犬が好きです。"]),
    ("先生から手紙が来ました。友達にメールを送りました。明日は映画を見に行きたいです。",
     ["音楽を聞きます。", "音楽を聴きます。"]),
    ("会社", ["で仕事", "で仕事", "の仕事"]),
]


def training_text(rng):
    lines = []
    for _ in range(600):
        parts = []
        for _ in range(rng.randint(1, 3)):
            parts.append(rng.choice(WORDS) + rng.choice(PARTICLES))
        parts.append(rng.choice(VERBS) + rng.choice(ENDINGS))
        lines.append("".join(parts))
    return lines


def make_tokenizer(path):
    rng = random.Random(29)
    with tempfile.TemporaryDirectory() as tmp:
        corpus = os.path.join(tmp, "corpus.txt")
        with open(corpus, "w", encoding="utf-8") as f:
            f.write("\n".join(training_text(rng)) + "\n")
        spm.SentencePieceTrainer.train(
            input=corpus, model_prefix=os.path.join(tmp, "sp"), vocab_size=300, model_type="unigram",
            character_coverage=1.0, unk_id=0, bos_id=1, eos_id=2, pad_id=-1,
            normalization_rule_name="identity", minloglevel=2)
        with open(os.path.join(tmp, "sp.model"), "rb") as src, open(path, "wb") as dst:
            dst.write(src.read())


def make_model(vocab_size):
    torch.manual_seed(29)
    config = XLMRobertaConfig(
        vocab_size=vocab_size, hidden_size=32, num_hidden_layers=2, num_attention_heads=4,
        intermediate_size=64, max_position_embeddings=80, type_vocab_size=1, pad_token_id=1,
        bos_token_id=0, eos_token_id=2, layer_norm_eps=1e-5, hidden_act="gelu")
    config.architectures = ["XLMRobertaForMaskedLM"]
    model = XLMRobertaForMaskedLM(config).eval()
    # Weights large enough that every part of the forward pass moves the results.
    with torch.no_grad():
        for name, p in model.named_parameters():
            if "LayerNorm" in name or "layer_norm" in name:
                p.copy_((1.0 if name.endswith("weight") else 0.0) + 0.3 * torch.randn_like(p))
            else:
                p.copy_(0.3 * torch.randn_like(p))
            # Values that float16 holds exactly, as the program keeps the matrices in it: the
            # expected figures then check the arithmetic, not the rounding.
            p.copy_(p.half().float())
    return model


def main():
    os.makedirs(OUT, exist_ok=True)
    sp_path = os.path.join(OUT, "sentencepiece.bpe.model")
    make_tokenizer(sp_path)
    tokenizer = XLMRobertaTokenizer.from_pretrained(OUT)
    model = make_model(len(tokenizer))
    model.save_pretrained(OUT, safe_serialization=True)
    for extra in ("generation_config.json",):
        if os.path.exists(os.path.join(OUT, extra)):
            os.remove(os.path.join(OUT, extra))

    processor = spm.SentencePieceProcessor(model_file=sp_path)
    expected = {"vocab_size": len(tokenizer), "mask_id": tokenizer.mask_token_id,
                "spm_size": processor.get_piece_size(), "sentences": [], "cases": []}
    for text in SENTENCES:
        ids = tokenizer(text)["input_ids"]
        expected["sentences"].append({"text": text, "ids": ids})
    # One whole row of log-probabilities, at the first token of the first sentence, masked.
    ids = torch.tensor([expected["sentences"][0]["ids"]])
    ids[0, 1] = tokenizer.mask_token_id
    with torch.no_grad():
        logits = model(input_ids=ids).logits[0, 1]
    expected["masked_row"] = {"ids": ids[0].tolist(), "position": 1,
                              "log_probs": torch.log_softmax(logits, -1).tolist()}
    for before, candidates in CASES:
        case = {"before": before, "candidates": candidates}
        for mode, differing in (("all", False), ("differing", True)):
            batched = pll.score(model, tokenizer, before, candidates, differing)
            rows = pll.row_log_probs(model, tokenizer, before, candidates, differing)
            single = [0.0] * len(candidates)
            for n, _, _, value in rows:
                single[n] += value
            assert all(abs(a - b) < 1e-4 * max(1.0, abs(b)) for a, b in zip(batched, single)), \
                (batched, single)
            together = pll.score(model, tokenizer, before, candidates, differing, span_share=1.0)
            case[mode] = {"pll": single, "together": together, "rows": [list(r) for r in rows]}
        expected["cases"].append(case)
    with open(os.path.join(OUT, "expected.json"), "w", encoding="utf-8") as f:
        json.dump(expected, f, ensure_ascii=False, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
