// Every OpenGL entry point the GPU layer calls, counted on its way to epoxy
// (g_GpuStats.glCalls). Included by the layer's own sources after epoxy; a new
// entry point gets its line here.
#pragma once

#include <epoxy/gl.h>

#include "sys/gpu/Gpu.h"

// One object shared by every source that includes this header, so the count covers the layer's
// calls together and not file by file.
extern GpuStats g_GpuStats;
// The comma expression adds one, then yields epoxy's function pointer, which the argument list at
// the call site invokes: glViewport(0, 0, w, h) becomes (++g_GpuStats.glCalls,
// epoxy_glViewport)(0, 0, w, h). Pasting with ## keeps the argument from being macro-expanded
// first, so the name joined to the prefix is the plain GL one. Merely naming an entry point,
// without calling it, also adds one.
#define GPU_COUNTED_GL(name) (++g_GpuStats.glCalls, epoxy_##name)

#undef glActiveTexture
// Epoxy has already defined each of these names as a macro, so it must be undefined before it gets
// a different body. A name left out of this list keeps epoxy's macro: it still works, but its
// calls are not counted.
#define glActiveTexture GPU_COUNTED_GL(glActiveTexture)
#undef glAttachShader
#define glAttachShader GPU_COUNTED_GL(glAttachShader)
#undef glBindAttribLocation
// Attribute locations chosen this way take effect at the next link, so they have to be set before
// glLinkProgram.
#define glBindAttribLocation GPU_COUNTED_GL(glBindAttribLocation)
#undef glBindBuffer
#define glBindBuffer GPU_COUNTED_GL(glBindBuffer)
#undef glBindBufferBase
#define glBindBufferBase GPU_COUNTED_GL(glBindBufferBase)
#undef glBindFragDataLocation
#define glBindFragDataLocation GPU_COUNTED_GL(glBindFragDataLocation)
#undef glBindFramebuffer
#define glBindFramebuffer GPU_COUNTED_GL(glBindFramebuffer)
#undef glBindSampler
// Takes the bare unit number, such as 3, where glActiveTexture wants GL_TEXTURE0 + 3.
#define glBindSampler GPU_COUNTED_GL(glBindSampler)
#undef glBindTexture
#define glBindTexture GPU_COUNTED_GL(glBindTexture)
#undef glBindVertexArray
#define glBindVertexArray GPU_COUNTED_GL(glBindVertexArray)
#undef glBlendColor
#define glBlendColor GPU_COUNTED_GL(glBlendColor)
#undef glBlendEquationSeparate
#define glBlendEquationSeparate GPU_COUNTED_GL(glBlendEquationSeparate)
#undef glBlendFuncSeparate
// In OpenGL 3.3 the blend function and equation are shared by all draw buffers; only the enable
// and the colour mask are set per buffer, through glEnablei, glDisablei and glColorMaski.
#define glBlendFuncSeparate GPU_COUNTED_GL(glBlendFuncSeparate)
#undef glBlitFramebuffer
#define glBlitFramebuffer GPU_COUNTED_GL(glBlitFramebuffer)
#undef glBufferData
#define glBufferData GPU_COUNTED_GL(glBufferData)
#undef glBufferSubData
#define glBufferSubData GPU_COUNTED_GL(glBufferSubData)
#undef glCheckFramebufferStatus
#define glCheckFramebufferStatus GPU_COUNTED_GL(glCheckFramebufferStatus)
#undef glClearBufferfi
// GL applies the scissor test and write masks to the glClearBuffer calls, so a clear meant to
// ignore them needs that state changed first.
#define glClearBufferfi GPU_COUNTED_GL(glClearBufferfi)
#undef glClearBufferfv
#define glClearBufferfv GPU_COUNTED_GL(glClearBufferfv)
#undef glClearBufferiv
#define glClearBufferiv GPU_COUNTED_GL(glClearBufferiv)
#undef glClearBufferuiv
#define glClearBufferuiv GPU_COUNTED_GL(glClearBufferuiv)
#undef glClipControl
// Core only from OpenGL 4.5, above the 3.3 this layer needs, so a call depends on the check kept
// in GpuDeviceImpl::clipControl. Epoxy's pointer is not null when the function is unavailable, so
// testing the pointer cannot replace that check.
#define glClipControl GPU_COUNTED_GL(glClipControl)
#undef glColorMaski
#define glColorMaski GPU_COUNTED_GL(glColorMaski)
#undef glCompileShader
#define glCompileShader GPU_COUNTED_GL(glCompileShader)
#undef glCompressedTexImage2D
#define glCompressedTexImage2D GPU_COUNTED_GL(glCompressedTexImage2D)
#undef glCompressedTexSubImage2D
#define glCompressedTexSubImage2D GPU_COUNTED_GL(glCompressedTexSubImage2D)
#undef glCopyBufferSubData
#define glCopyBufferSubData GPU_COUNTED_GL(glCopyBufferSubData)
#undef glCreateProgram
#define glCreateProgram GPU_COUNTED_GL(glCreateProgram)
#undef glCreateShader
#define glCreateShader GPU_COUNTED_GL(glCreateShader)
#undef glCullFace
#define glCullFace GPU_COUNTED_GL(glCullFace)
#undef glDeleteBuffers
// Counts calls, not objects: deleting eight buffers in one call adds one.
#define glDeleteBuffers GPU_COUNTED_GL(glDeleteBuffers)
#undef glDeleteFramebuffers
#define glDeleteFramebuffers GPU_COUNTED_GL(glDeleteFramebuffers)
#undef glDeleteProgram
#define glDeleteProgram GPU_COUNTED_GL(glDeleteProgram)
#undef glDeleteSamplers
#define glDeleteSamplers GPU_COUNTED_GL(glDeleteSamplers)
#undef glDeleteShader
#define glDeleteShader GPU_COUNTED_GL(glDeleteShader)
#undef glDeleteTextures
#define glDeleteTextures GPU_COUNTED_GL(glDeleteTextures)
#undef glDeleteVertexArrays
#define glDeleteVertexArrays GPU_COUNTED_GL(glDeleteVertexArrays)
#undef glDepthFunc
#define glDepthFunc GPU_COUNTED_GL(glDepthFunc)
#undef glDepthMask
#define glDepthMask GPU_COUNTED_GL(glDepthMask)
#undef glDepthRange
#define glDepthRange GPU_COUNTED_GL(glDepthRange)
#undef glDisable
#define glDisable GPU_COUNTED_GL(glDisable)
#undef glDisablei
#define glDisablei GPU_COUNTED_GL(glDisablei)
#undef glDrawArrays
// Adds to glCalls only; GpuStats::draws is a separate figure that this macro does not touch.
#define glDrawArrays GPU_COUNTED_GL(glDrawArrays)
#undef glDrawBuffer
#define glDrawBuffer GPU_COUNTED_GL(glDrawBuffer)
#undef glDrawBuffers
#define glDrawBuffers GPU_COUNTED_GL(glDrawBuffers)
#undef glEnable
#define glEnable GPU_COUNTED_GL(glEnable)
#undef glEnableVertexAttribArray
#define glEnableVertexAttribArray GPU_COUNTED_GL(glEnableVertexAttribArray)
#undef glEnablei
#define glEnablei GPU_COUNTED_GL(glEnablei)
#undef glFinish
#define glFinish GPU_COUNTED_GL(glFinish)
#undef glFlush
#define glFlush GPU_COUNTED_GL(glFlush)
#undef glFramebufferTexture2D
#define glFramebufferTexture2D GPU_COUNTED_GL(glFramebufferTexture2D)
#undef glFrontFace
#define glFrontFace GPU_COUNTED_GL(glFrontFace)
#undef glGenBuffers
#define glGenBuffers GPU_COUNTED_GL(glGenBuffers)
#undef glGenFramebuffers
#define glGenFramebuffers GPU_COUNTED_GL(glGenFramebuffers)
#undef glGenSamplers
#define glGenSamplers GPU_COUNTED_GL(glGenSamplers)
#undef glGenTextures
#define glGenTextures GPU_COUNTED_GL(glGenTextures)
#undef glGenVertexArrays
#define glGenVertexArrays GPU_COUNTED_GL(glGenVertexArrays)
#undef glGetBufferSubData
#define glGetBufferSubData GPU_COUNTED_GL(glGetBufferSubData)
#undef glGetError
// Every read counts, so a loop that empties the error queue adds one per error and one more for
// the final GL_NO_ERROR.
#define glGetError GPU_COUNTED_GL(glGetError)
#undef glGetFramebufferAttachmentParameteriv
#define glGetFramebufferAttachmentParameteriv GPU_COUNTED_GL(glGetFramebufferAttachmentParameteriv)
#undef glGetIntegerv
#define glGetIntegerv GPU_COUNTED_GL(glGetIntegerv)
#undef glGetProgramInfoLog
#define glGetProgramInfoLog GPU_COUNTED_GL(glGetProgramInfoLog)
#undef glGetProgramiv
#define glGetProgramiv GPU_COUNTED_GL(glGetProgramiv)
#undef glGetShaderInfoLog
#define glGetShaderInfoLog GPU_COUNTED_GL(glGetShaderInfoLog)
#undef glGetShaderiv
#define glGetShaderiv GPU_COUNTED_GL(glGetShaderiv)
#undef glGetString
#define glGetString GPU_COUNTED_GL(glGetString)
#undef glGetUniformBlockIndex
#define glGetUniformBlockIndex GPU_COUNTED_GL(glGetUniformBlockIndex)
#undef glGetUniformLocation
#define glGetUniformLocation GPU_COUNTED_GL(glGetUniformLocation)
#undef glLinkProgram
#define glLinkProgram GPU_COUNTED_GL(glLinkProgram)
#undef glMapBufferRange
// Only the mapping call is counted; what is then written through the returned pointer bypasses GL
// and the counter.
#define glMapBufferRange GPU_COUNTED_GL(glMapBufferRange)
#undef glPixelStorei
// Pixel store settings persist in the context, so an alignment or row length set for one upload
// also governs the next until it is changed.
#define glPixelStorei GPU_COUNTED_GL(glPixelStorei)
#undef glPolygonMode
#define glPolygonMode GPU_COUNTED_GL(glPolygonMode)
#undef glPolygonOffset
#define glPolygonOffset GPU_COUNTED_GL(glPolygonOffset)
#undef glReadBuffer
#define glReadBuffer GPU_COUNTED_GL(glReadBuffer)
#undef glReadPixels
#define glReadPixels GPU_COUNTED_GL(glReadPixels)
#undef glSamplerParameterf
#define glSamplerParameterf GPU_COUNTED_GL(glSamplerParameterf)
#undef glSamplerParameterfv
#define glSamplerParameterfv GPU_COUNTED_GL(glSamplerParameterfv)
#undef glSamplerParameteri
#define glSamplerParameteri GPU_COUNTED_GL(glSamplerParameteri)
#undef glScissor
#define glScissor GPU_COUNTED_GL(glScissor)
#undef glShaderSource
#define glShaderSource GPU_COUNTED_GL(glShaderSource)
#undef glStencilFuncSeparate
#define glStencilFuncSeparate GPU_COUNTED_GL(glStencilFuncSeparate)
#undef glStencilMask
#define glStencilMask GPU_COUNTED_GL(glStencilMask)
#undef glStencilOpSeparate
#define glStencilOpSeparate GPU_COUNTED_GL(glStencilOpSeparate)
#undef glTexImage2D
#define glTexImage2D GPU_COUNTED_GL(glTexImage2D)
#undef glTexImage2DMultisample
#define glTexImage2DMultisample GPU_COUNTED_GL(glTexImage2DMultisample)
#undef glTexParameteri
#define glTexParameteri GPU_COUNTED_GL(glTexParameteri)
#undef glTexSubImage2D
#define glTexSubImage2D GPU_COUNTED_GL(glTexSubImage2D)
#undef glUniform1i
#define glUniform1i GPU_COUNTED_GL(glUniform1i)
#undef glUniform2f
#define glUniform2f GPU_COUNTED_GL(glUniform2f)
#undef glUniformBlockBinding
// GLSL 330 has no binding qualifier for blocks, so the binding point is assigned from outside the
// shader. With the pixel stage offset of 14, its slot 2 lands on point 16.
#define glUniformBlockBinding GPU_COUNTED_GL(glUniformBlockBinding)
#undef glUnmapBuffer
#define glUnmapBuffer GPU_COUNTED_GL(glUnmapBuffer)
#undef glUseProgram
#define glUseProgram GPU_COUNTED_GL(glUseProgram)
#undef glVertexAttribIPointer
// Integer attributes need this form to reach the shader as integers; glVertexAttribPointer would
// convert them to float. Both record the buffer bound to GL_ARRAY_BUFFER at the time of the call.
#define glVertexAttribIPointer GPU_COUNTED_GL(glVertexAttribIPointer)
#undef glVertexAttribPointer
#define glVertexAttribPointer GPU_COUNTED_GL(glVertexAttribPointer)
#undef glViewport
#define glViewport GPU_COUNTED_GL(glViewport)
