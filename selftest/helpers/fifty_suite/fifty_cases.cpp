// Fifty cases that pass at once: enough positions for the sharding tests to split unevenly.

#include "runner/registration.h"

// An empty body reports no failure, so the case passes.
CASERUN_TEST(case_00) {}

CASERUN_TEST(case_01) {}

CASERUN_TEST(case_02) {}

CASERUN_TEST(case_03) {}

CASERUN_TEST(case_04) {}

CASERUN_TEST(case_05) {}

CASERUN_TEST(case_06) {}

CASERUN_TEST(case_07) {}

CASERUN_TEST(case_08) {}

// The leading zero keeps name order and number order the same: `case_09` sorts before `case_10`,
// while a `case_9` would sort after it.
CASERUN_TEST(case_09) {}

CASERUN_TEST(case_10) {}

CASERUN_TEST(case_11) {}

CASERUN_TEST(case_12) {}

CASERUN_TEST(case_13) {}

CASERUN_TEST(case_14) {}

CASERUN_TEST(case_15) {}

CASERUN_TEST(case_16) {}

CASERUN_TEST(case_17) {}

CASERUN_TEST(case_18) {}

CASERUN_TEST(case_19) {}

CASERUN_TEST(case_20) {}

CASERUN_TEST(case_21) {}

CASERUN_TEST(case_22) {}

CASERUN_TEST(case_23) {}

CASERUN_TEST(case_24) {}

CASERUN_TEST(case_25) {}

CASERUN_TEST(case_26) {}

CASERUN_TEST(case_27) {}

CASERUN_TEST(case_28) {}

CASERUN_TEST(case_29) {}

CASERUN_TEST(case_30) {}

CASERUN_TEST(case_31) {}

CASERUN_TEST(case_32) {}

CASERUN_TEST(case_33) {}

CASERUN_TEST(case_34) {}

CASERUN_TEST(case_35) {}

CASERUN_TEST(case_36) {}

CASERUN_TEST(case_37) {}

CASERUN_TEST(case_38) {}

CASERUN_TEST(case_39) {}

CASERUN_TEST(case_40) {}

CASERUN_TEST(case_41) {}

CASERUN_TEST(case_42) {}

CASERUN_TEST(case_43) {}

CASERUN_TEST(case_44) {}

CASERUN_TEST(case_45) {}

CASERUN_TEST(case_46) {}

CASERUN_TEST(case_47) {}

CASERUN_TEST(case_48) {}

// Numbering starts at 0, so this is the fiftieth case. Fifty does not divide by 3 or 4: three
// shares come out at best as 17, 17 and 16, so adding or removing a case changes the split.
CASERUN_TEST(case_49) {}
