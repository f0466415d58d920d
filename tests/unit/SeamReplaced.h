#pragma once

// Puts a value in place of a test seam (a function the launcher calls, a delay) for one scope,
// and back however the scope ends.
template <typename Seam>
class SeamReplaced {
public:
    SeamReplaced(Seam& seam, Seam replacement) : seam(seam), original(seam) { seam = replacement; }
    ~SeamReplaced() { seam = original; }
    SeamReplaced(const SeamReplaced&) = delete;
    SeamReplaced& operator=(const SeamReplaced&) = delete;

private:
    Seam& seam;
    Seam original;
};
