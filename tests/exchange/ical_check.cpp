// Reads a calendar with libical's parser and checks it with libical's
// restriction checks (RFC 5545's rules of which properties an object must
// and may have): prints every error libical attaches, and one line per
// event, "EVENT UID START END UTC" with start and end as UTC seconds since
// 1970, for the test to compare with the JSON document.
//     kvconv_test_ical_check FILE   exit status 0: no error found
#include <libical/ical.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

bool readAll(const char* path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    text = bytes.str();
    return file.good() || file.eof();
}

// Errors libical found while parsing or checking, as X-LIC-ERROR properties.
int printErrors(icalcomponent* component) {
    int errors = 0;
    for (icalproperty* error = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY);
         error != nullptr;
         error = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY)) {
        std::printf("ERROR %s\n", icalproperty_get_xlicerror(error));
        ++errors;
    }
    for (icalcomponent* inner = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT);
         inner != nullptr; inner = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
        errors += printErrors(inner);
    return errors;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: kvconv_test_ical_check FILE\n", stderr);
        return 64;
    }
    std::string text;
    if (!readAll(argv[1], text)) {
        std::perror(argv[1]);
        return 2;
    }
    icalcomponent* calendar = icalparser_parse_string(text.c_str());
    if (calendar == nullptr || icalcomponent_isa(calendar) != ICAL_VCALENDAR_COMPONENT) {
        std::puts("ERROR no VCALENDAR");
        return 1;
    }
    int restrictionsMet = icalrestriction_check(calendar);
    int errors = printErrors(calendar);
    if (!restrictionsMet)
        std::puts("ERROR restriction check failed");
    for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
         event != nullptr;
         event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        struct icaltimetype start = icalcomponent_get_dtstart(event);
        struct icaltimetype end = icalcomponent_get_dtend(event);
        std::printf("EVENT %s %lld %lld %s\n", icalcomponent_get_uid(event),
                    static_cast<long long>(
                        icaltime_as_timet_with_zone(start, icaltimezone_get_utc_timezone())),
                    static_cast<long long>(
                        icaltime_as_timet_with_zone(end, icaltimezone_get_utc_timezone())),
                    icaltime_is_utc(start) && icaltime_is_utc(end) ? "UTC" : "LOCAL");
    }
    icalcomponent_free(calendar);
    return errors == 0 && restrictionsMet ? 0 : 1;
}
