# Values that CMake code must not take apart or change: backslashes (a Windows path whose `\t`,
# `\n` and `\v` are no escapes, and a trailing one), quotes, a semicolon, `$` and `${...}`, `#`,
# lone brackets (a CMake list would join what follows them; one ends as a bracket argument's
# close begins), non-ASCII text. Shared by the
# project that registers them and the check that reads what CTest holds.
set(odd_prefix [==[odd\"$#é.]==])
set(odd_argument_count 9)
set(odd_argument_1 [==[Z:\tmp\new\tool.exe]==])
set(odd_argument_2 [==[a "quoted" word]==])
set(odd_argument_3 [==[semi;colon]==])
set(odd_argument_4 [==[$HOME ${HOME} $ENV{HOME} $(HOME)]==])
set(odd_argument_5 [==[#not a comment]==])
set(odd_argument_6 [==[é ü 日本]==])
set(odd_argument_7 [==[[lone]==])
set(odd_argument_8 [==[lone]=]==])
set(odd_argument_9 [==[Z:\trailing\]==])
set(odd_environment [==[CONSUMER_ODD=Z:\tmp\new\tool.exe "q" $HOME ${HOME} #x é]==])
set(odd_second_environment [==[CONSUMER_SECOND=two]==])
# Last in the list, as a trailing backslash ahead of a `;` keeps it from splitting there (in
# set_tests_properties as well).
set(odd_trailing_environment [==[CONSUMER_TRAILING=Z:\dir\]==])
# A property value with a lone bracket, followed by more properties.
set(odd_fail_expression [==[\[FATAL]==])
