/*
 * Builds each command glyph as a list of separate filled outlines in the 100 x 100 design square
 * and paints them into a square picture. Centre lines are turned into outlines with round caps by
 * stroked and line; gears are closed tooth polygons with a hole cut out; the document glyph
 * combines a page outline, fold and text lines. glyph picks the parts for each enum value, and
 * makeSymbol scales them to the picture size and fills each part separately.
 */
#include "SymbolArtwork.h"

#include "ArtworkKit.h"

namespace artwork
{
namespace
{
// Turns a centre line into a fillable outline of the given width, with round end caps and, by
// default, curved joints.
juce::Path stroked (const juce::Path& centreLine, float thickness,
                    juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::curved)
{
    juce::Path out;
    juce::PathStrokeType (thickness, joint, juce::PathStrokeType::rounded).createStrokedPath (out, centreLine);
    return out;
}

juce::Path line (float x1, float y1, float x2, float y2, float thickness)
{
    juce::Path p;
    p.startNewSubPath (x1, y1);
    p.lineTo (x2, y2);
    return stroked (p, thickness);
}

using Parts = std::vector<juce::Path>;

void append (Parts& dest, const juce::Path& src)
{
    dest.push_back (src);
}

// The angle runs clockwise from straight up, since x uses sin and y uses minus cos; phase is in
// radians. With 9 teeth the step is 2π/9, about 0.698 rad. Each tooth rises over the first 0.16 of
// its step, stays flat at the outer radius until 0.42, and falls by 0.58. It then runs along the
// root to the next tooth's start.
juce::Path gear (juce::Point<float> c, float outer, float root, float hole, int teeth, float phase)
{
    juce::Path p;
    const float step = juce::MathConstants<float>::twoPi / (float) teeth;

    for (int t = 0; t < teeth; ++t)
    {
        // Trapezoid teeth: flank up, flat tip, flank down, flat root.
        const float a = phase + step * (float) t;
        const float pts[4][2] = { { a, root },
                                  { a + step * 0.16f, outer },
                                  { a + step * 0.42f, outer },
                                  { a + step * 0.58f, root } };

        for (int k = 0; k < 4; ++k)
        {
            const juce::Point<float> q (c.x + pts[k][1] * std::sin (pts[k][0]), c.y - pts[k][1] * std::cos (pts[k][0]));

            if (t == 0 && k == 0)
                p.startNewSubPath (q);
            else
                p.lineTo (q);
        }
    }

    p.closeSubPath();
    p = p.createPathWithRoundedCorners (1.2f);
    p.addEllipse (c.x - hole, c.y - hole, hole * 2.0f, hole * 2.0f);
    // Even-odd filling leaves the inner circle empty, whichever direction the outline and the
    // circle are traced.
    p.setUsingNonZeroWinding (false);
    return p;
}

Parts document()
{
    // A page with a folded corner and lines of text.
    juce::Path outline;
    outline.startNewSubPath (26.0f, 12.0f);
    outline.lineTo (58.0f, 12.0f);
    outline.lineTo (76.0f, 30.0f);
    outline.lineTo (76.0f, 88.0f);
    outline.lineTo (26.0f, 88.0f);
    outline.closeSubPath();
    // The corners are rounded on the centre line before stroking, so the 9-wide outline follows
    // softened corners.
    Parts result { stroked (outline.createPathWithRoundedCorners (4.0f), 9.0f) };

    juce::Path fold;
    fold.startNewSubPath (57.0f, 14.0f);
    fold.lineTo (57.0f, 31.0f);
    fold.lineTo (74.0f, 31.0f);
    append (result, stroked (fold, 8.0f));

    append (result, line (37.0f, 47.0f, 65.0f, 47.0f, 8.0f));
    append (result, line (37.0f, 61.0f, 65.0f, 61.0f, 8.0f));
    append (result, line (37.0f, 75.0f, 55.0f, 75.0f, 8.0f));
    return result;
}
} // namespace

std::vector<juce::Path> SymbolArtwork::glyph (Glyph which)
{
    Parts p;

    switch (which)
    {
        case Glyph::menu:
            append (p, line (20.0f, 28.0f, 80.0f, 28.0f, 11.0f));
            append (p, line (20.0f, 50.0f, 80.0f, 50.0f, 11.0f));
            append (p, line (20.0f, 72.0f, 80.0f, 72.0f, 11.0f));
            break;

        case Glyph::add:
            append (p, line (50.0f, 18.0f, 50.0f, 82.0f, 14.0f));
            append (p, line (18.0f, 50.0f, 82.0f, 50.0f, 14.0f));
            break;

        case Glyph::arrowLeft:
        case Glyph::arrowRight:
        {
            juce::Path chevron;
            chevron.startNewSubPath (62.0f, 16.0f);
            chevron.lineTo (30.0f, 50.0f);
            chevron.lineTo (62.0f, 84.0f);
            append (p, stroked (chevron, 14.0f));

            // The scale by minus one then shift by 100 maps x to 100 minus x. The tip at x 30
            // moves to 70 and the ends at 62 move to 38, mirroring the chevron inside the square.
            // Only the last part, the chevron, is moved.
            if (which == Glyph::arrowRight)
                p.back().applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (100.0f, 0.0f));
            break;
        }

        case Glyph::text:
            // The document's parts replace the empty list as a whole.
            p = document();
            break;

        case Glyph::gears:
            append (p, gear ({ 40.0f, 58.0f }, 31.0f, 24.0f, 10.0f, 9, 0.0f));
            // The smaller gear has 7 teeth and is turned by 0.25 rad, so its teeth sit at other
            // angles than the larger gear's.
            append (p, gear ({ 75.0f, 25.0f }, 18.0f, 13.0f, 5.5f, 7, 0.25f));
            break;

        case Glyph::cancel:
            append (p, line (24.0f, 24.0f, 76.0f, 76.0f, 13.0f));
            append (p, line (76.0f, 24.0f, 24.0f, 76.0f, 13.0f));
            break;

        case Glyph::search:
        {
            juce::Path ring;
            ring.addEllipse (16.0f, 16.0f, 50.0f, 50.0f);
            append (p, stroked (ring, 11.0f));
            append (p, line (62.0f, 62.0f, 84.0f, 84.0f, 15.0f));
            break;
        }

        case Glyph::bin:
        {
            append (p, line (18.0f, 25.0f, 82.0f, 25.0f, 8.0f));
            juce::Path handle;
            handle.startNewSubPath (39.0f, 24.0f);
            handle.lineTo (40.0f, 14.0f);
            handle.lineTo (60.0f, 14.0f);
            handle.lineTo (61.0f, 24.0f);
            append (p, stroked (handle, 7.0f));

            juce::Path body;
            body.startNewSubPath (26.0f, 34.0f);
            body.lineTo (31.0f, 86.0f);
            body.lineTo (69.0f, 86.0f);
            body.lineTo (74.0f, 34.0f);
            append (p, stroked (body.createPathWithRoundedCorners (5.0f), 8.0f));
            // Both inner lines lean inward toward the bottom, following the tapering sides of the
            // body.
            append (p, line (41.0f, 44.0f, 42.5f, 76.0f, 6.5f));
            append (p, line (59.0f, 44.0f, 57.5f, 76.0f, 6.5f));
            break;
        }
    }

    return p;
}

juce::Image SymbolArtwork::makeSymbol (Glyph which, int size, juce::Colour colour)
{
    auto img = ArtworkKit::makeImage (size, size);
    juce::Graphics g (img);
    g.setColour (colour);

    // Parts are filled one by one, so overlapping strokes join whatever their winding.
    for (const auto& part : glyph (which))
        g.fillPath (part, juce::AffineTransform::scale ((float) size / 100.0f));

    return img;
}
} // namespace artwork
