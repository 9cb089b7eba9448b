// The parameter block as the program lays it out (src/atok) and as the input method reads it
// (host/ime): the two are written apart, one for each side of the far call, and must agree on
// every field's offset and on the statuses of a key. Checked when the tests compile.
#include "host/ime/param_block.h"
#include "host/ime/session.h"
#include "src/atok/atok_interface.h"

namespace rozu {
namespace {

namespace pb = host::param_block;

static_assert(pb::kValue == AtokParams::value);
static_assert(pb::kKeyCode == AtokParams::key_code);
static_assert(pb::kKeyExtra == AtokParams::key_extra);
static_assert(pb::kCommitLength == AtokParams::commit_length);
static_assert(pb::kCommitText == AtokParams::commit_text);
static_assert(pb::kCompositionLength == AtokParams::composition_length);
static_assert(pb::kCompositionText == AtokParams::composition_text);
static_assert(pb::kCompositionAttrs == AtokParams::composition_attrs);
static_assert(pb::kGuideLength == AtokParams::guide_length);
static_assert(pb::kGuideText == AtokParams::guide_text);
static_assert(pb::kGuideAttrs == AtokParams::guide_attrs);
static_assert(pb::kStatusFlags == AtokParams::status_flags);
// The last field, a word, ends inside the block.
static_assert(pb::kStatusFlags + 2 <= AtokParams::SIZE);

static_assert(host::kStatusPassed == ATOK_PASSED);
static_assert(host::kStatusCommitted == ATOK_COMMITTED);
static_assert(host::kStatusTakenBack == ATOK_TAKE_BACK);

}  // namespace
}  // namespace rozu
