// The events the stand-in's event log recorded, read back from its files
// (one line a report: log, source, type, id, string count, strings, data,
// separated by tabs).
#pragma once

#include "TestHome.h"

#include <sstream>
#include <string>
#include <vector>

struct EventRecord {
    std::string log, source, type, id;
    std::vector<std::string> strings;
    std::string data;
};

inline std::vector<EventRecord> ReadEventRecords(const TestHome& home, const std::string& log) {
    std::vector<EventRecord> events;
    std::istringstream lines(TestHome::readText(home.path() + "/eventlog/" + log + ".log"));
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::string field;
        std::istringstream parts(line);
        while (std::getline(parts, field, '\t'))
            fields.push_back(field);
        if (fields.size() < 7)
            continue;
        EventRecord event{fields[1], fields[2], fields[3], fields[4], {}, fields.back()};
        size_t count = std::stoul(fields[5]);
        for (size_t i = 0; i < count && 6 + i < fields.size(); ++i)
            event.strings.push_back(fields[6 + i]);
        events.push_back(event);
    }
    return events;
}
