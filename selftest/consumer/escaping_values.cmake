# Values that CMake code must not take apart or change: backslashes (a Windows path whose `\t`,
# `\n` and `\v` are no escapes), quotes, a semicolon, `$` and `${...}`, `#`, non-ASCII text.
# Shared by the project that registers them and the check that reads what CTest holds.
set(odd_prefix [==[odd\"$#é.]==])
set(odd_argument_count 6)
set(odd_argument_1 [==[Z:\tmp\new\tool.exe]==])
set(odd_argument_2 [==[a "quoted" word]==])
set(odd_argument_3 [==[semi;colon]==])
set(odd_argument_4 [==[$HOME ${HOME} $ENV{HOME} $(HOME)]==])
set(odd_argument_5 [==[#not a comment]==])
set(odd_argument_6 [==[é ü 日本]==])
set(odd_environment [==[CONSUMER_ODD=Z:\tmp\new\tool.exe "q" $HOME ${HOME} #x é]==])
set(odd_second_environment [==[CONSUMER_SECOND=two]==])
