// test_driver.cpp - unit tests of the driver module.
#include <gtest/gtest.h>
#include "driver.h"
