/*
 * Turns an input script into a list of events ordered by frame. Each line is split into words,
 * which choose the event and supply its numbers, while typed and composed text is cut from the raw
 * line so that its inner spaces survive. The first bad line ends the parse with an empty list and
 * an error that quotes it. Functions here that return bool return true on failure.
 */
#include "app/headless_input.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "platform/gamepad_state.h"

namespace velmora {

namespace {

// The whole word must be a number: "12x" fails because parsing stops before its end, and "+5"
// fails because from_chars takes no plus sign. A value too large for 64 bits fails through ec.
bool ToNumber(const std::string& word, int64_t& out) {
    auto result = std::from_chars(word.data(), word.data() + word.size(), out);
    return result.ec != std::errc() || result.ptr != word.data() + word.size();
}

// What separates words: the same characters as the stream's word reading,
// so that the text found here ends with the line's last word.
constexpr const char* kSpace = " \t\n\v\f\r";

// The text after the frame and the event word, behind one space.
std::string TextAfterEvent(const std::string& line) {
    // The loop finds the end of the first word, the start of the second, then its end. For "5 text
    // hi" it stops at index 6, and the result is " hi": one space is dropped and the second
    // belongs to the text.
    size_t at = line.find_first_not_of(kSpace);
    for (int word = 0; word < 2 && at != std::string::npos; ++word) {
        at = line.find_first_of(kSpace, at);
        if (word == 0 && at != std::string::npos) at = line.find_first_not_of(kSpace, at);
    }
    return at == std::string::npos ? std::string() : line.substr(at + 1);
}

}  // namespace

bool ParseHeadlessInput(std::string_view text, std::vector<SInputEvent>& events, std::string& error) {
    events.clear();
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // A script with CRLF line ends would otherwise carry the carriage return into typed text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty() || w[0][0] == '#') continue;
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(number) + ": " + what + ": \"" + line + "\"";
            // Events from earlier good lines are dropped too, so a caller never gets half a
            // script.
            events.clear();
            return true;
        };
        SInputEvent e;
        if (ToNumber(w[0], e.frame) || e.frame < 0) return fail("the frame is not a number of 0 or more");
        if (w.size() < 2) return fail("an event is missing");
        int64_t a = 0, b = 0;
        if (w[1] == "down" || w[1] == "up") {
            if (w.size() != 3 || ToNumber(w[2], a) || a < 0 || a > 255) return fail("expected a key code 0-255");
            e.kind = w[1] == "down" ? SInputEvent::DOWN : SInputEvent::UP;
            e.key = static_cast<int>(a);
        } else if (w[1] == "move") {
            if (w.size() != 4 || ToNumber(w[2], a) || ToNumber(w[3], b) || a < INT32_MIN || a > INT32_MAX ||
                b < INT32_MIN || b > INT32_MAX)
                return fail("expected two coordinates");
            e.kind = SInputEvent::MOVE;
            e.x = static_cast<int>(a);
            e.y = static_cast<int>(b);
        } else if (w[1] == "wheel") {
            if (w.size() != 3 || (w[2] != "up" && w[2] != "down")) return fail("expected wheel up or wheel down");
            e.kind = SInputEvent::WHEEL;
            e.up = w[2] == "up";
        } else if (w[1] == "pad") {
            if (w.size() != 4) return fail("expected pad BUTTON down|up or pad AXIS VALUE");
            const int button = platform::PadButtonFromName(w[2]);
            const int axis = platform::PadAxisFromName(w[2]);
            // A name is tried as a button first; a negative result from both lookups means it is
            // neither.
            if (button >= 0) {
                if (w[3] != "down" && w[3] != "up") return fail("expected down or up after the pad button");
                e.kind = w[3] == "down" ? SInputEvent::PAD_DOWN : SInputEvent::PAD_UP;
                e.key = button;
            } else if (axis >= 0) {
                if (ToNumber(w[3], a) || a < -32768 || a > 32767) return fail("expected an axis value -32768-32767");
                e.kind = SInputEvent::PAD_AXIS;
                e.key = axis;
                e.value = static_cast<int>(a);
            } else {
                return fail("unknown pad button or axis \"" + w[2] + "\"");
            }
        } else if (w[1] == "focus") {
            if (w.size() != 3 || (w[2] != "in" && w[2] != "out")) return fail("expected focus in or focus out");
            e.kind = SInputEvent::FOCUS;
            e.up = w[2] == "in";
        } else if (w[1] == "text") {
            e.kind = SInputEvent::TEXT;
            e.text = TextAfterEvent(line);
            if (e.text.empty()) return fail("expected the text typed");
        } else if (w[1] == "compose") {
            // The cursor is the last word, so the text itself may contain spaces. With three
            // words, as in "5 compose 0", the composition is empty.
            if (w.size() < 3 || ToNumber(w.back(), a) || a < 0 || a > INT32_MAX)
                return fail("expected compose STRING CURSOR");
            e.kind = SInputEvent::COMPOSE;
            e.value = static_cast<int>(a);
            std::string rest = TextAfterEvent(line);
            // Trailing blanks go first, so that the line's last word, the cursor, sits at the very
            // end and can be cut by its length. "ab 1" becomes "ab " and then, without the
            // separating space, "ab". For an empty composition nothing may be left to pop.
            rest.erase(rest.find_last_not_of(kSpace) + 1);
            rest.resize(rest.size() - w.back().size());
            if (!rest.empty()) rest.pop_back();
            e.text = std::move(rest);
        } else {
            return fail("unknown event \"" + w[1] + "\"");
        }
        events.push_back(e);
    }
    // PumpMessages walks the list once, so it must be in frame order. The stable sort keeps events
    // of one frame in script order: a "down" written before an "up" for frame 10 is still applied
    // first.
    std::stable_sort(events.begin(), events.end(),
                     [](const SInputEvent& l, const SInputEvent& r) { return l.frame < r.frame; });
    return false;
}

}  // namespace velmora
