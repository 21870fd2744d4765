#pragma once
// What a case uses to run a tool: a description of one invocation, `locate_tool`, which makes
// one for a tool beside the suite, and `run_captured`, which runs it to its end.

#include "launcher/launch_description.h"
#include "launcher/run_captured.h"
#include "launcher/tool_lookup.h"
