#pragma once
#include "platform/dos_string.h"

namespace kal {

Str operator_error_message(int number);
// Shows the numbered message for about 4.6 seconds, then returns.
void operator_error_box(int number);

}  // namespace kal
