#pragma once
// Where the speech engine runs its three stages (mel spectrogram, audio encoder, text decoder).
// Absent in normal use, so the engine picks; the benchmark's "--gpu" asks for CPU and GPU.
#include <cstdint>

struct WhisperCompute {
    enum class Units : uint8_t { cpuOnly, cpuAndGpu, all, cpuAndNeuralEngine };
    Units mel = Units::all;
    Units encoder = Units::all;
    Units decoder = Units::all;
    static WhisperCompute gpu() { return {Units::cpuAndGpu, Units::cpuAndGpu, Units::cpuAndGpu}; }
    bool operator==(const WhisperCompute&) const = default;
};
