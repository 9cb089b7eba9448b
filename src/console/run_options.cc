/*
 * One static record, built with its defaults on the first call.
 */
#include "src/console/run_options.h"

namespace rozu {

RunOptions& run_options() {
  static RunOptions options;
  return options;
}

}  // namespace rozu
