// Script vertex buffers drawn through game shaders: the vertex buffer fixture
// with the shader built-ins entered as well, putting the shaders, the data
// file and the sprites back afterwards.
#pragma once

#include "ShaderPackTest.h"
#include "VertexBufferTest.h"

class VertexShaderTest : public VertexBufferTest {
protected:
    void SetUp() override
    {
        VertexBufferTest::SetUp();
        if (Function_FindBuiltin("shader_set") < 0) EnterBuiltinArea(BUILTIN_AREA_SHADERS);
    }
    void TearDown() override
    {
        ShaderPackTest_End();
        VertexBufferTest::TearDown();
    }
};
