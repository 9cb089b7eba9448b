#include "src/driver/main.h"

namespace rozu {

int main(int /*argc*/, char** /*argv*/) { return 0; }

}  // namespace rozu
