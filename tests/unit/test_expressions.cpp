// test_expressions.cpp - unit tests of the expressions module.
#include <gtest/gtest.h>
#include "expressions.h"
