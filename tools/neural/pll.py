"""Pseudo-log-likelihoods of candidate texts under a masked language model (transformers).

The same scoring as host/neural/candidate_scorer: the sequence is <s> + tokens(before + candidate)
+ </s>, where before is the last 40 characters of the committed text; each token that holds a
character of the candidate is masked in turn (or, with differing=True, only those between the
candidates' common token beginning and end), and the log-probabilities of the true tokens are
summed. All masked rows of one call go through the model in one padded batch; the LM head is
applied at the masked positions only unless full_logits is set (the plain model(...).logits).
"""

import torch

CONTEXT_CHARS = 40


def encode(tokenizer, before, candidate):
    """Token ids of <s> before+candidate </s> and, for each, whether it holds candidate text."""
    text = before + candidate
    enc = tokenizer(text, return_offsets_mapping=True, add_special_tokens=True)
    ids = enc["input_ids"]
    offsets = enc["offset_mapping"]
    owned = [0 < i < len(ids) - 1 and end > len(before) for i, (_, end) in enumerate(offsets)]
    return ids, owned


def masked_positions(sequences, differing):
    """Positions to mask in each sequence: its candidate tokens, limited to where they differ."""
    if not differing:
        return [[i for i, own in enumerate(owned) if own] for _, owned in sequences]
    all_ids = [ids for ids, _ in sequences]
    shortest = min(len(ids) for ids in all_ids)
    prefix = 0
    while prefix < shortest and all(ids[prefix] == all_ids[0][prefix] for ids in all_ids):
        prefix += 1
    suffix = 0
    while suffix < shortest - prefix and all(
        ids[len(ids) - 1 - suffix] == all_ids[0][len(all_ids[0]) - 1 - suffix] for ids in all_ids
    ):
        suffix += 1
    return [
        [i for i, own in enumerate(owned) if own and prefix <= i < len(ids) - suffix]
        for ids, owned in sequences
    ]


@torch.no_grad()
def score(model, tokenizer, before, candidates, differing=False, full_logits=False, span_share=0.0):
    """Each candidate's score (a float) given the text before it: (1 - span_share) times its
    pseudo-log-likelihood plus span_share times the all-at-once one (its chosen tokens masked
    together, their log-probabilities summed)."""
    before = before[-CONTEXT_CHARS:]
    sequences = [encode(tokenizer, before, c) for c in candidates]
    positions = masked_positions(sequences, differing)
    one = _log_likelihoods(model, tokenizer, [[(ids, [p]) for p in where]
                                              for (ids, _), where in zip(sequences, positions)],
                           full_logits)
    if span_share == 0.0:
        return one
    together = _log_likelihoods(model, tokenizer, [[(ids, where)] if where else []
                                                   for (ids, _), where in zip(sequences, positions)],
                                full_logits)
    return [(1 - span_share) * a + span_share * b for a, b in zip(one, together)]


def _log_likelihoods(model, tokenizer, per_candidate, full_logits):
    """For each candidate, the summed log-probabilities of its rows' masked tokens; a row is
    (ids, positions masked together), one input of the batch whatever its masked tokens."""
    rows, owners = [], []
    for n, candidate_rows in enumerate(per_candidate):
        for ids, where in candidate_rows:
            rows.append((ids, list(where)))
            owners.append(n)
    scores = [0.0] * len(per_candidate)
    if not rows:
        return scores
    width = max(len(ids) for ids, _ in rows)
    pad = model.config.pad_token_id
    input_ids = torch.full((len(rows), width), pad, dtype=torch.long)
    attention = torch.zeros((len(rows), width), dtype=torch.long)
    for r, (ids, masked) in enumerate(rows):
        input_ids[r, : len(ids)] = torch.tensor(ids)
        for q in masked:
            input_ids[r, q] = tokenizer.mask_token_id
        attention[r, : len(ids)] = 1
    # Every (row, masked position) pair, and the true token there.
    at = torch.tensor([r for r, (_, masked) in enumerate(rows) for _ in masked])
    where = torch.tensor([q for _, masked in rows for q in masked])
    truth = torch.tensor([ids[q] for ids, masked in rows for q in masked])
    if full_logits:
        logits = model(input_ids=input_ids, attention_mask=attention).logits[at, where]
    else:
        hidden = model.base_model(input_ids=input_ids, attention_mask=attention)[0]
        logits = model.lm_head(hidden[at, where])
    logp = torch.log_softmax(logits.float(), dim=-1)[torch.arange(len(truth)), truth]
    for r, value in zip(at.tolist(), logp.tolist()):
        scores[owners[r]] += value
    return scores


def row_log_probs(model, tokenizer, before, candidates, differing=False):
    """Per masked row: (candidate index, position, true id, log-probability), for fixtures."""
    before = before[-CONTEXT_CHARS:]
    sequences = [encode(tokenizer, before, c) for c in candidates]
    positions = masked_positions(sequences, differing)
    out = []
    with torch.no_grad():
        for n, ((ids, _), where) in enumerate(zip(sequences, positions)):
            for p in where:
                x = torch.tensor([ids])
                x[0, p] = tokenizer.mask_token_id
                logp = torch.log_softmax(model(input_ids=x).logits[0, p].float(), dim=-1)
                out.append((n, p, ids[p], float(logp[ids[p]])))
    return out
