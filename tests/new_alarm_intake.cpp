// How `vorn new-alarm` takes in the reminder body of a new alarm.

#include "runner/registration.h"
