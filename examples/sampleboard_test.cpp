#include <gtest/gtest.h>
TEST(SampleBoard, Placeholder) {}
