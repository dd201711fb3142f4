// test_listing.cpp - unit tests of the listing module.
#include <gtest/gtest.h>
#include "listing.h"
