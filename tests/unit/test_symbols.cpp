// test_symbols.cpp - unit tests of the symbols module.
#include <gtest/gtest.h>
#include "symbols.h"
