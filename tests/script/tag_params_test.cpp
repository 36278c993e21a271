/*
 * Checks the sorted parameter buffer of a tag by comparing it with std::map, first through
 * thousands of random edits and then case by case. The helper Entries copies the parameters into a
 * map and verifies their order on the way, so the content checks that use it also check sorting.
 * Further tests cover writes whose source lies in the buffer being changed, the sharing of tag
 * names between objects and threads, and the fallback rules of CScriptBlock.
 */
#include "script/tag_params.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "script/script_block.h"
#include "script/tag_name.h"

namespace velmora {
namespace {

using Map = std::map<std::string, std::string>;

Map Entries(const CTagParams& params) {
    Map out;
    std::string previous;
    bool first = true;
    for (const auto& [key, value] : params) {
        // Strictly ascending byte-wise, as the map the saved games hold.
        if (!first) {
            // The comparison is strict, so a key stored twice fails here as well; otherwise
            // emplace below would drop the second one unnoticed.
            EXPECT_LT(previous, std::string(key));
        }
        previous = key;
        first = false;
        out.emplace(key, value);
    }
    return out;
}

// Random edits checked against std::map: keys that are prefixes of each
// other, high bytes that sort after ASCII, empty keys and values, values of
// changing length in the middle of the buffer.
TEST(TagParams, BehavesLikeAMapOfStrings) {
    const std::vector<std::string> keys = {"", "a", "ab", "abc", "b", "\v", "\x82", "\xff", "0", "10", "9"};
    const std::vector<std::string> values = {"", "x", "yy", std::string(40, 'z'), std::string("\0nul", 4)};
    // The fixed seed makes the run repeatable, so the step number printed on failure leads back to
    // the same edit.
    std::mt19937 random(7);
    CTagParams params;
    Map model;
    for (int step = 0; step < 4000; ++step) {
        const std::string& key = keys[random() % keys.size()];
        // Setting takes two of the five draws and erasing one, so entries tend to pile up and
        // edits hit a filled buffer.
        switch (random() % 5) {
        case 0:
        case 1: {
            const std::string& value = values[random() % values.size()];
            params.Set(key, value);
            model[key] = value;
            break;
        }
        // Erase must also report whether the key was there, as the count returned by std::map
        // does.
        case 2: EXPECT_EQ(params.Erase(key), model.erase(key) == 1); break;
        case 3: {
            // Another set of entries taken over these, some keys shared.
            CTagParams other;
            Map otherModel;
            for (size_t n = random() % 6; n > 0; --n) {
                const std::string& k = keys[random() % keys.size()];
                const std::string& v = values[random() % values.size()];
                other.Set(k, v);
                otherModel[k] = v;
            }
            params.Merge(other);
            // On a shared key the merged-in value wins, so the model overwrites too.
            for (const auto& [k, v] : otherModel) model[k] = v;
            // Merging a set into itself must change nothing, even though source and target are the
            // same buffer.
            params.Merge(params);
            break;
        }
        default: {
            CTagParams copy = params;
            EXPECT_EQ(copy, params);
            // The copy equals params, so the model needs no change; this replaces the buffer by a
            // moved one for the steps to come.
            params = std::move(copy);
        }
        }
        ASSERT_EQ(Entries(params), model) << "step " << step;
        ASSERT_EQ(params.Count(), model.size());
        ASSERT_EQ(params.IsEmpty(), model.empty());
        // Goes through the absent keys too, for which Find must return end().
        for (const std::string& k : keys) {
            const auto it = params.Find(k);
            ASSERT_EQ(it != params.end(), model.count(k) == 1);
            if (it != params.end()) {
                ASSERT_EQ((*it).second, model[k]);
            }
        }
    }
    EXPECT_EQ(params.ToMap(), model);
    EXPECT_EQ(CTagParams::FromMap(model), params);
}

TEST(TagParams, AssignSortsAndTheLastOfAKeyWins) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> given;
        Map want;
    };
    std::vector<std::pair<std::string, std::string>> many;
    Map manyWant;
    for (int i = 0; i < 100; ++i) {
        // 100 entries share 37 keys. Key "5" is given 5, 42 and 79 in turn and must end up as 79.
        many.emplace_back(std::to_string(i % 37), std::to_string(i));
        manyWant[std::to_string(i % 37)] = std::to_string(i);
    }
    const Case cases[] = {
        {"nothing", {}, {}},
        {"out of order", {{"top", "1"}, {"left", "2"}, {"0", "p"}}, {{"0", "p"}, {"left", "2"}, {"top", "1"}}},
        {"repeated key", {{"x", "1"}, {"y", "2"}, {"x", "3"}}, {{"x", "3"}, {"y", "2"}}},
        {"more than fit on the stack", many, manyWant},
    };
    for (const Case& c : cases) {
        // Starts with an entry that is in none of the cases, to show that Assign replaces the old
        // contents and does not merge.
        CTagParams params{{"stale", "entry"}};
        params.Assign(c.given);
        EXPECT_EQ(Entries(params), c.want) << c.what;
    }
}

TEST(TagParams, EqualityIsByContent) {
    // Given in the opposite order to the Set calls below; equality must not depend on the order of
    // insertion.
    const CTagParams a{{"b", "2"}, {"a", "1"}};
    CTagParams b;
    b.Set("a", "1");
    b.Set("b", "2");
    EXPECT_EQ(a, b);
    b.Set("b", "3");
    EXPECT_FALSE(a == b);
    // A buffer cleared keeps its room but holds nothing.
    b.Clear();
    EXPECT_EQ(b, CTagParams());
}

TEST(TagParams, ValuesReadFromTheSameParametersCanBeWritten) {
    // The buffer grows under the write: what was read from it must not be
    // read after it moved.
    CTagParams params{{"a", std::string(64, 'a')}, {"k", "key"}};
    // Both arguments come from params itself: the value of k, "key", becomes the name of a new
    // entry that receives the 64 bytes of a.
    params.Set((*params.Find("k")).second, (*params.Find("a")).second);
    // The entry just made now serves as the source for a. The text is the same, so the expected
    // contents stay as they are.
    params.SetValue(params.Find("a"), (*params.Find("key")).second);
    EXPECT_EQ(Entries(params), (Map{{"a", std::string(64, 'a')}, {"k", "key"}, {"key", std::string(64, 'a')}}));
}

TEST(TagName, SameTextIsOneSharedName) {
    const CTagName a("print"), b(std::string("pr") + "int"), c("wait");
    EXPECT_EQ(a, b);
    // Equal addresses show that the text is stored once, which goes further than comparing equal.
    EXPECT_EQ(&a.Str(), &b.Str());
    EXPECT_FALSE(a == c);
    EXPECT_TRUE(a == "print");
    EXPECT_TRUE(CTagName().empty());
    EXPECT_TRUE(CTagName("") == CTagName());
    EXPECT_LT(a, c);
}

TEST(TagName, ThreadsInterningTogetherAgree) {
    // Each thread has its own cache in front of the shared table.
    std::vector<const std::string*> seen(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&seen, t] {
            // Puts many names through the threads at the same time, so that they compete for the
            // shared table before asking for the common name.
            for (int i = 0; i < 1000; ++i) CTagName(std::to_string(i));
            // Each thread writes only its own slot, and the vector already has its full size, so
            // no lock is needed; the slots are read after the joins.
            seen[t] = &CTagName("shared-name").Str();
        });
    for (std::thread& thread : threads) thread.join();
    for (const std::string* name : seen) EXPECT_EQ(name, seen[0]);
}

TEST(ScriptBlock, GetReadsTheValueOrTheFallback) {
    CScriptBlock block("tag");
    block.params.Set("n", " -12junk");
    block.params.Set("off", "0");
    EXPECT_EQ(block.Get("n"), " -12junk");
    EXPECT_EQ(block.Get("missing", "fallback"), "fallback");
    // Leading space is skipped and reading stops at the "j", although Get returns the same value
    // untouched.
    EXPECT_EQ(block.GetInt("n", 5), -12);
    EXPECT_EQ(block.GetInt("missing", 5), 5);
    // The stored "0" takes precedence over the fallback true.
    EXPECT_FALSE(block.GetBool("off", true));
    EXPECT_TRUE(block.GetBool("missing", true));
    // The key is present, but its value "0" counts as not set.
    EXPECT_FALSE(block.IsSet("off"));
    EXPECT_TRUE(block.IsSet("n"));
}

}  // namespace
}  // namespace velmora
