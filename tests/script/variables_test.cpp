/*
 * Tests the script variables: conversion between text and number, deletion by name, local scopes,
 * the changed flag for global data, and saving and loading through an archive. The store remembers
 * look-ups, so two randomised tests compare it with a plain std::map after edits, copies, moves
 * and loads, where a stale entry would show as a wrong answer. ReadObject returns false on
 * success, hence the ASSERT_FALSE around it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "file/archive.h"
#include "script/velmora_variables.h"

namespace velmora {
namespace {

TEST(Variant, Conversions) {
    struct Case {
        const char* text;
        int32_t number;
        bool numeric;
    };
    // ToInt reads as much of the start as forms a number, while IsNumeric judges the whole text:
    // "7a" gives 7 but is not numeric, nor are " 7" and "+7". A bare "-" or "0X" does count as
    // numeric, with value 0. Too large a number is held at 4294967295, which reads as -1 in 32
    // signed bits; plain wrapping would give 1215752191 for 99999999999.
    const Case cases[] = {
        {"12", 12, true},  {"-5", -5, true},         {"0x1f", 31, true},        {"0X", 0, true},    {"-", 0, true},
        {"", 0, false},    {" 7", 7, false},         {"+7", 7, false},          {"7a", 7, false},   {"abc", 0, false},
        {"0xZ", 0, false}, {"4294967295", -1, true}, {"99999999999", -1, true}, {"-1x", -1, false}, {"1.5", 1, false},
    };
    for (const Case& c : cases) {
        CVariant v;
        v.SetString(c.text);
        EXPECT_EQ(v.ToInt(), c.number) << c.text;
        EXPECT_EQ(v.IsNumeric(), c.numeric) << c.text;
        EXPECT_TRUE(v.IsString());
        // The text is kept as written, so "0x1f" does not come back as "31".
        EXPECT_EQ(v.ToString(), c.text);
    }
    CVariant n;
    n.SetInt(-42);
    EXPECT_EQ(n.ToString(), "-42");
    EXPECT_TRUE(n.IsNumeric());
    n.SetString("8");
    EXPECT_EQ(n.ToInt(), 8);
    n.SetInt(9);
    EXPECT_EQ(n.ToString(), "9");  // the cached text of the old value is gone
    // TakeString has to produce the text for a number, and hand over the stored one for a string.
    EXPECT_EQ(CVariant(-7).TakeString(), "-7");
    EXPECT_EQ(CVariant(std::string("0x1f")).TakeString(), "0x1f");
}

TEST(Variables, DeleteOneAllOrBelowAName) {
    CVelmoraVariables vars;
    for (const char* name : {"f.list.0", "f.list.1", "f.list.size", "f.lister", "f.list2.0", "x"}) vars.SetInt(name, 1);
    // No variable is called "f.list", so the names below it go. The match includes the dot, which
    // is why f.lister and f.list2.0 stay.
    vars.Delete("f.list");
    EXPECT_EQ(vars.Find("f.list.0"), nullptr);
    EXPECT_EQ(vars.Find("f.list.1"), nullptr);
    EXPECT_EQ(vars.Find("f.list.size"), nullptr);
    EXPECT_NE(vars.Find("f.lister"), nullptr);
    EXPECT_NE(vars.Find("f.list2.0"), nullptr);
    // An existing name deletes only itself.
    vars.SetInt("f.a", 1);
    vars.SetInt("f.a.b", 1);
    vars.Delete("f.a");
    EXPECT_EQ(vars.Find("f.a"), nullptr);
    EXPECT_NE(vars.Find("f.a.b"), nullptr);
    // The empty name stands for the whole store.
    vars.Delete("");
    EXPECT_TRUE(vars.All().empty());
}

// Random edits against std::map, looking every name up after each one, so
// that remembered look-ups meet deletions, copies, moves and loads.
TEST(Variables, LookUpsAgreeWithTheStoreAfterEveryChange) {
    // Chosen to collide: a parent with children, a name that merely starts with the same letters,
    // one without any parent variable, and the empty name. None begins with g., s. or t., since
    // those are not saved and the model would then disagree after a load.
    const std::vector<std::string> names = {"a", "b", "f.list", "f.list.0", "f.list.1", "f.lister", "x.y.z", ""};
    // A fixed seed repeats the same sequence on each run, so the step number in a failure message
    // can be reproduced.
    std::mt19937 random(11);
    CVelmoraVariables vars(ENCODING_UTF8);
    std::map<std::string, std::string> model;
    // Loads bring back an earlier state, so that they change what is there.
    std::vector<uint8_t> snapshot;
    std::map<std::string, std::string> snapshotModel;
    for (int step = 0; step < 3000; ++step) {
        const std::string& name = names[random() % names.size()];
        switch (random() % 6) {
        case 0:
        case 1: {
            const std::string value = std::to_string(random() % 100);
            vars.SetString(name, value);
            model[name] = value;
            break;
        }
        case 2: {
            vars.Delete(name);
            // Tested first, because an empty name clears the store even when a variable with that
            // name exists. Otherwise the model follows the store's rule: remove the exact name,
            // and only if there is none, the names below it.
            if (name.empty()) {
                model.clear();
            } else if (model.erase(name) == 0) {
                const std::string prefix = name + ".";
                std::erase_if(model, [&](const auto& entry) { return entry.first.starts_with(prefix); });
            }
            break;
        }
        case 3: {
            CVelmoraVariables copy(ENCODING_UTF8);
            // Gives the target a remembered look-up of its own, which must not survive the
            // assignment that follows.
            copy.SetString("stale", "1");
            (void)copy.Find("stale");
            // The assignment replaces the contents and then moves them back, so vars should hold
            // the same values as before while its remembered look-ups may point at old entries.
            copy = vars;
            vars = std::move(copy);
            break;
        }
        case 4: {
            CArchive writer;
            writer.WriteObject(1, vars);
            std::vector<uint8_t> bytes = writer.Finish();
            // Saves the present state and loads the one saved last time, if there is one.
            if (!snapshot.empty()) {
                CArchive reader(snapshot);
                ASSERT_FALSE(reader.ReadObject(1, vars));
            }
            std::swap(snapshot, bytes);
            std::swap(snapshotModel, model);
            // After the swaps, bytes holds the earlier snapshot. If that is empty nothing was
            // loaded, so the model takes back the present state; otherwise it already holds the
            // values that belong to the loaded snapshot.
            if (bytes.empty()) model = snapshotModel;
            break;
        }
        default: {
            // Moves the contents out and back, so vars is assigned to while in its moved-from
            // state.
            CVelmoraVariables moved(std::move(vars));
            vars = std::move(moved);
        }
        }
        // Looks up missing names as well as present ones, so that a remembered miss is also put to
        // the test by the next step.
        for (const std::string& n : names) {
            const CVariant* found = vars.Find(n);
            ASSERT_EQ(found != nullptr, model.count(n) == 1) << "step " << step << " name " << n;
            if (found) {
                ASSERT_EQ(found->ToString(), model[n]) << "step " << step << " name " << n;
            }
        }
    }
}

TEST(Variables, LocalScopes) {
    CVelmoraVariables vars;
    vars.SetString("p", "outer");
    EXPECT_EQ(vars.TopLocalScope(), nullptr);
    vars.PushLocalScope();
    CVelmoraVariables* scope = vars.TopLocalScope();
    ASSERT_NE(scope, nullptr);
    scope->SetString("p", "first");
    vars.PushLocalScope();
    EXPECT_NE(vars.TopLocalScope(), scope);
    EXPECT_EQ(scope->GetString("p"), "first");  // pointer still valid
    vars.TopLocalScope()->SetString("q", "second");
    // Only the top scope is searched.
    EXPECT_EQ(vars.GetString("p"), "outer");
    EXPECT_EQ(vars.GetString("q"), "second");
    EXPECT_EQ(vars.Evaluate("q"), "second");
    // Writing always goes to the store itself.
    vars.SetString("q", "stored");
    // The write reached the store, but the top scope's own q still hides it until that scope is
    // popped.
    EXPECT_EQ(vars.GetString("q"), "second");
    vars.PopLocalScope();
    EXPECT_EQ(vars.GetString("p"), "first");
    EXPECT_EQ(vars.GetString("q"), "stored");
    vars.PopLocalScope();
    vars.PopLocalScope();  // popping an empty stack is harmless
    // With the scopes gone the original value shows again, so the writes to the scopes did not
    // touch the store.
    EXPECT_EQ(vars.GetString("p"), "outer");
}

TEST(Variables, GlobalChangedFlag) {
    CVelmoraVariables vars;
    vars.SetInt("f.x", 1);
    vars.SetString("s.x", "a");
    EXPECT_FALSE(vars.IsGlobalDataChanged());
    vars.SetInt("g.x", 1);
    EXPECT_TRUE(vars.IsGlobalDataChanged());
    vars.SetGlobalDataChanged(false);
    // Setting an equal value must not raise the flag, and it also leaves the type alone: g.x is
    // still a number after being given the text "1".
    vars.SetInt("g.x", 1);       // unchanged: nothing happens
    vars.SetString("g.x", "1");  // same text: nothing happens
    EXPECT_FALSE(vars.IsGlobalDataChanged());
    EXPECT_FALSE(vars.Find("g.x")->IsString());
    // The same number but a different text, which counts as a change.
    vars.SetString("g.x", "01");
    EXPECT_TRUE(vars.IsGlobalDataChanged());
}

TEST(Variables, SerialisationRoundTrip) {
    CVelmoraVariables vars(ENCODING_UTF8);
    vars.AddQuote('\'');
    vars.SetInt("f.n", 7);
    vars.SetString("name", "あ");
    // Names beginning with g., s. or t. are left out of the archive, so of the five variables only
    // f.n and name come back.
    vars.SetInt("g.keep", 1);
    vars.SetInt("s.keep", 1);
    vars.SetInt("t.keep", 1);
    vars.PushLocalScope();
    vars.TopLocalScope()->SetString("0", "arg");
    vars.TopLocalScope()->SetString("t.x", "dropped");

    CArchive writer;
    writer.WriteObject(1, vars);
    const std::vector<uint8_t> bytes = writer.Finish();

    CVelmoraVariables loaded(ENCODING_UTF8);
    // Every variable is replaced, whether the store held fewer or more.
    loaded.SetInt("g.other", 3);
    loaded.SetString("a.old", "x");
    loaded.SetString("zz.old", "y");
    // Two scopes against the one that was saved: loading must replace the stack, not add to it.
    loaded.PushLocalScope();
    loaded.PushLocalScope();
    CArchive reader(bytes);
    ASSERT_FALSE(reader.ReadObject(1, loaded));
    EXPECT_EQ(loaded.Quotes(), std::set<char>{'\''});
    EXPECT_EQ(loaded.All().size(), 2u);
    EXPECT_EQ(loaded.Find("g.other"), nullptr);
    EXPECT_EQ(loaded.Find("a.old"), nullptr);
    EXPECT_EQ(loaded.Find("zz.old"), nullptr);
    EXPECT_EQ(loaded.Find("g.keep"), nullptr);
    ASSERT_NE(loaded.Find("f.n"), nullptr);
    // Numbers are saved as text, so f.n returns as the string "7", though GetInt still reads it as
    // 7.
    EXPECT_TRUE(loaded.Find("f.n")->IsString());
    EXPECT_EQ(loaded.GetInt("f.n"), 7);
    EXPECT_EQ(loaded.GetString("name"), "あ");
    ASSERT_EQ(loaded.LocalScopes().size(), 1u);
    EXPECT_EQ(loaded.GetString("0"), "arg");
    // The filter on names applies inside local scopes too.
    EXPECT_EQ(loaded.TopLocalScope()->Find("t.x"), nullptr);
    EXPECT_EQ(loaded.TopLocalScope()->Encoding(), ENCODING_UTF8);
}

// A saved store applied over entries to reuse (another store's, or its
// own) holds exactly the saved values afterwards, whatever it held before:
// in order or not, with repeated names (the last winning), all as strings.
TEST(Variables, AppliedSaveHoldsExactlyItsValues) {
    // Writes a count followed by name and text pairs, the form that CSaved reads. Writing them
    // directly lets the archive hold repeated names and any order.
    class CPairs : public ISerializable {
    public:
        std::vector<std::pair<std::string, std::string>> pairs;
        void Save(CArchive& a) const override {
            a.WriteCount(2, pairs.size());
            for (const auto& [name, text] : pairs) {
                a.WriteString(0, name);
                a.WriteString(0, text);
            }
        }
        void Load(CArchive&) override {}
    };
    const std::vector<std::string> names = {"",    "a",     "a.b", "b",
                                            "f.x", "f.x.0", "z",   "a long name past the short buffer"};
    std::mt19937 random(5);
    auto fill = [&](CVelmoraVariables& store) {
        for (int n = int(random() % 6); n > 0; --n) {
            const std::string& name = names[random() % names.size()];
            // Mixes numbers and strings, so that reused entries of either type must end up as
            // strings.
            if (random() % 2)
                store.SetInt(name, int(random() % 50));
            else
                store.SetString(name, std::string(random() % 40, 'v'));
        }
    };
    for (int round = 0; round < 400; ++round) {
        CPairs written;
        std::map<std::string, std::string> expected;
        for (int n = int(random() % 7); n > 0; --n) {
            const std::string& name = names[random() % names.size()];
            std::string text = std::to_string(random() % 1000) + std::string(random() % 30, 't');
            written.pairs.emplace_back(name, text);
            // A repeated name overwrites the earlier text, which is how the model lets the last
            // one win.
            expected[name] = text;
        }
        if (random() % 2)
            std::sort(written.pairs.begin(), written.pairs.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
        CArchive writer;
        writer.WriteObject(1, written);
        const std::vector<uint8_t> bytes = writer.Finish();
        CArchive reader(bytes);
        CVelmoraVariables::CSaved saved;
        ASSERT_FALSE(reader.ReadObject(1, saved));

        CVelmoraVariables store(ENCODING_UTF8), other(ENCODING_UTF8);
        fill(store);
        fill(other);
        // Covers hits and misses, both of which Apply can make wrong.
        for (const std::string& name : names) (void)store.Find(name);  // remembered look-ups
        // TakeValues empties the other store and hands its entries over for reuse; none of their
        // old names or values may show up in the result.
        store.Apply(std::move(saved), other.TakeValues());

        EXPECT_TRUE(other.All().empty());
        // Compared before the loop, because expected[name] there would add an entry for a name
        // that is not in the model.
        ASSERT_EQ(store.All().size(), expected.size()) << round;
        for (const auto& [name, value] : store.All()) {
            EXPECT_TRUE(value.IsString()) << round << name;
            EXPECT_EQ(value.ToString(), expected[name]) << round << name;
        }
        for (const std::string& name : names) {
            const CVariant* found = store.Find(name);
            ASSERT_EQ(found != nullptr, expected.count(name) == 1) << round << name;
        }
    }
}

TEST(Variables, CorruptArchiveLeavesAWorkingStore) {
    CVelmoraVariables vars;
    vars.SetInt("f.n", 7);
    CArchive writer;
    writer.WriteObject(1, vars);
    std::vector<uint8_t> bytes = writer.Finish();
    // Tries each length short of the full archive, from no bytes at all to one missing at the end.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
        CVelmoraVariables loaded;
        CArchive reader(part);
        // The result is ignored on purpose: what counts is that the store can still be written and
        // read after a load that broke off at any point.
        reader.ReadObject(1, loaded);
        loaded.SetInt("x", 1);
        EXPECT_EQ(loaded.GetInt("x"), 1);
    }
}

}  // namespace
}  // namespace velmora
