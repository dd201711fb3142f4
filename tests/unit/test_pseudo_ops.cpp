// test_pseudo_ops.cpp - unit tests of the pseudo_ops module.
#include <gtest/gtest.h>
#include "pseudo_ops.h"
