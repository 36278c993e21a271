// A small saved pair: a number and a name.
#pragma once

#include <cstdint>
#include <string>

#include "file/archive.h"

namespace velmora {

class CIconInfo : public ISerializable {
public:
    int32_t number = 0;
    std::string name;

    bool operator==(const CIconInfo& other) const { return number == other.number && name == other.name; }

    // Ids 1 number, 2 name.
    void Save(CArchive& archive) const override {
        archive.Write(1, number);
        archive.Write(2, name);
    }
    void Load(CArchive& archive) override {
        archive.Read(1, number);
        archive.Read(2, name);
    }
};

}  // namespace velmora
