// No cases at all.

#include "runner/registration.h"
