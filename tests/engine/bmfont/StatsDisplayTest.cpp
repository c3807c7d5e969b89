// StatsDisplayTest.cpp: the director's statistics labels on a headless view.
#include <gtest/gtest.h>
