// tape_fixture.h - scratch files and binary loader tapes for the ROM
// builder's tests: tapes are punched here frame by frame.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

// A tape being punched: frames and the running sum of counted frames.
struct Tape {
    Bytes frames;
    unsigned sum = 0;
};

inline void PunchFrame(Tape &t, unsigned b)
{
    t.frames.push_back(static_cast<uint8_t>(b));
    if (!(b & 0200)) {
        t.sum += b;
    }
}
inline void PunchLeader(Tape &t, int n = 32)
{
    for (int i = 0; i < n; i++) {
        PunchFrame(t, 0200);
    }
}
inline void PunchField(Tape &t, unsigned f) { PunchFrame(t, 0300 | (f << 3)); }
inline void PunchOrigin(Tape &t, unsigned a)
{
    PunchFrame(t, 0100 | ((a >> 6) & 077));
    PunchFrame(t, a & 077);
}
inline void PunchWord(Tape &t, unsigned w)
{
    PunchFrame(t, (w >> 6) & 077);
    PunchFrame(t, w & 077);
}
// Checksum and trailer: the segment is complete.
inline void PunchEnd(Tape &t)
{
    unsigned c = t.sum & 07777;
    PunchWord(t, c);
    t.sum = 0;
    PunchLeader(t);
}

// A directory of its own for each test, removed afterwards.
struct Scratch {
    std::string dir;
    Scratch()
    {
        char szTemplate[] = "/tmp/taperom_test_XXXXXX";
        const char *p = mkdtemp(szTemplate);
        dir = p ? p : "/tmp";
    }
    ~Scratch() { std::filesystem::remove_all(dir); }
    std::string Path(const std::string &name) const { return dir + "/" + name; }
    std::string Write(const std::string &name, const Bytes &b) const
    {
        std::ofstream f(Path(name), std::ios::binary);
        f.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
        return Path(name);
    }
    std::string WriteText(const std::string &name, const std::string &s) const
    {
        std::ofstream f(Path(name), std::ios::binary);
        f << s;
        return Path(name);
    }
};

inline Bytes ReadFile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
inline std::string ReadText(const std::string &path)
{
    Bytes b = ReadFile(path);
    return std::string(b.begin(), b.end());
}
