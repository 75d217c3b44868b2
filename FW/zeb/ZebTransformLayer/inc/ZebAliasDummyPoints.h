// The two points against which an alias tests that its input and output
// classes are compatible.
#pragma once

class ZebImageInputCP;
class ZebImageOutputCP;

// Both named "alias dummy"; made on first use, never connected or owned.
class ZebAliasDummyPoints final {
public:
    ZebAliasDummyPoints() = delete;

    static ZebImageInputCP& input();
    static ZebImageOutputCP& output();
};
