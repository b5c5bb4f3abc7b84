// Lets a test make the write step of a save fail, to show that a failed save keeps the old file.
#pragma once

#include <cstddef>
#include <cstdio>

namespace plonvar
{
namespace detail
{

// Same contract as fwrite with an element size of 1: returns the number of bytes written.
using PresetWriteFunction = size_t (*)(const void* data, size_t size, FILE* stream);

// nullptr restores the plain fwrite.
void setPresetWriteFunction(PresetWriteFunction function);

} // namespace detail
} // namespace plonvar
