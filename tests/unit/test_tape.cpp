// test_tape.cpp - unit tests of the tape module.
#include <gtest/gtest.h>
#include "tape.h"
