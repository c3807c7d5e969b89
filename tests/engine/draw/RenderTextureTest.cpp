// RenderTextureTest.cpp
