// ClippingNodeTest.cpp
