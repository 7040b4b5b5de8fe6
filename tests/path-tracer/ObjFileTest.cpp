// The path tracer's OBJ reader on small texts: the forms of corners and faces
// it reads, and a message naming the line for what it cannot.

#include "ObjFile.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
    using namespace PathTracer;

    // The name given here is the prefix that the messages in kRefusals start with, so the two must
    // change together.
    ObjModel Parse(const std::string& text)
    {
        std::istringstream in(text);
        return ParseObj(in, "model.obj");
    }

    // Corners as the numbers of the four positions below, for short expectations.
    const char* kSquare = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
    // Turns a corner back into its 1-based number in kSquare by exact comparison: (1, 1, 0) has y
    // other than 0 and x equal to 1, giving 3. It ignores z and gives a number to points outside
    // the square too, so it only suits faces over kSquare.
    int Which(Vec3 p) { return p.y == 0.0f ? (p.x == 0.0f ? 1 : 2) : (p.x == 1.0f ? 3 : 4); }

    struct ReadCase
    {
        const char* name;
        std::string faces;
        std::vector<std::vector<int>> triangles; // corners by position number
    };

    // Each row's faces follow the four positions of kSquare, so a negative index i means position
    // 5 + i: -4, -2 and -1 are 1, 3 and 4. The order of triangles and of their corners counts in
    // the comparison.
    const ReadCase kReadCases[] = {
        {"a triangle", "f 1 2 3\n", {{1, 2, 3}}},
        {"corners with texture and normal indices", "f 1/1/1 2//2 3/7\n", {{1, 2, 3}}},
        {"a quad becomes a fan of two", "f 1 2 3 4\n", {{1, 2, 3}, {1, 3, 4}}},
        {"negative indices count back from the latest position", "f -4 -2 -1\n", {{1, 3, 4}}},
        {"other lines are skipped", "# comment\nvn 0 0 1\nvt 0 0\no square\nusemtl stone\ns 1\n\n\tf\t1 3 4\r\n",
         {{1, 3, 4}}},
    };

    TEST(ParseObj, ReadsFacesAsTriangles)
    {
        for (const ReadCase& c : kReadCases)
        {
            SCOPED_TRACE(c.name);
            const ObjModel model = Parse(kSquare + c.faces);
            std::vector<std::vector<int>> read;
            for (const Triangle& t : model.triangles)
                read.push_back({Which(t[0]), Which(t[1]), Which(t[2])});
            EXPECT_EQ(read, c.triangles);
        }
    }

    TEST(ParseObj, BoundsCoverTheCornersOfFacesOnly)
    {
        // The fourth position belongs to no face; were it counted, the upper bounds would be 50
        // instead of 2 and 1.
        const ObjModel model = Parse("v 0 0 0\nv 2 1 0\nv 0 1 -3\nv 50 50 50\nf 1 2 3\n");
        EXPECT_EQ(model.boundsMin.x, 0.0f);
        EXPECT_EQ(model.boundsMin.z, -3.0f);
        EXPECT_EQ(model.boundsMax.x, 2.0f);
        EXPECT_EQ(model.boundsMax.y, 1.0f);
    }

    struct RefusalCase
    {
        const char* name;
        std::string text;
        std::string message;
    };

    const RefusalCase kRefusals[] = {
        {"a corner beyond the positions", std::string(kSquare) + "f 1 2 5\n",
         "model.obj:5: face corner 5 names no position: 4 are defined before it"},
        {"a negative corner before the first position", std::string(kSquare) + "f -5 1 2\n",
         "model.obj:5: face corner -5 names no position: 4 are defined before it"},
        {"corner 0", std::string(kSquare) + "f 0 1 2\n", "model.obj:5: \"0\" is not a face corner"},
        {"a corner that is no number", std::string(kSquare) + "f 1 2 x\n", "model.obj:5: \"x\" is not a face corner"},
        {"a face of two corners", std::string(kSquare) + "f 1 2\n",
         "model.obj:5: a face needs at least three corners"},
        {"a position of two coordinates", "v 1 2\n", "model.obj:1: a position needs three coordinates"},
        {"a coordinate that is no number", "v 1 2 3\nv 1 y 3\n", "model.obj:2: \"y\" is not a coordinate"},
        {"no faces", kSquare, "model.obj: no faces, nothing to render"},
    };

    TEST(ParseObj, RefusesWhatItCannotReadNamingTheLine)
    {
        for (const RefusalCase& c : kRefusals)
        {
            SCOPED_TRACE(c.name);
            try
            {
                Parse(c.text);
                // Records the failure without throwing, so the remaining rows still run.
                ADD_FAILURE() << "accepted";
            }
            catch (const std::runtime_error& error)
            {
                EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
            }
        }
    }

    TEST(LoadObj, NamesAFileItCannotOpen)
    {
        // The inner handler checks the message and rethrows, which leaves the type to the outer
        // check; that check also fails if LoadObj returns normally.
        EXPECT_THROW(
            {
                try
                {
                    LoadObj("no/such/model.obj");
                }
                catch (const std::runtime_error& error)
                {
                    EXPECT_STREQ(error.what(), "cannot open \"no/such/model.obj\"");
                    throw;
                }
            },
            std::runtime_error);
    }
}
