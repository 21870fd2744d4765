// The cases of an earlier release of the suite: `stdin_body_accepted` was `stdin_body_read`
// then. What they check does not matter here; each passes.

#include "runner/registration.h"

CASERUN_TEST(stdin_body_read) {}

CASERUN_TEST(message_file_body_accepted) {}

CASERUN_TEST(positional_mangled_body_rejected) {}
