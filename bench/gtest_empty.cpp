// A GoogleTest program without tests: the start-up cost of the peer.
#include <gtest/gtest.h>
