#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace view
{
/** Where the map display stands: its zoom, its pan and its size, and the grid of cells that
    follows from them. A screen-fixed grid of square cells covers the display and a margin
    cell past each edge; a pan moves the grid's content by whole cells and its lines by the
    rest. A plain value: the message thread makes it, a tile worker reads its copy. */
struct MapFraming
{
    static constexpr float cellSize = 22.0f;
    static constexpr int gridMargin = 1;

    float zoom = 0.0f;
    juce::Point<float> translation;
    int width = 0, height = 0, columns = 0, rows = 0;

    bool hasGridOf (const MapFraming& other) const noexcept
    {
        return width == other.width && height == other.height && columns == other.columns && rows == other.rows;
    }

    /** How far the grid's lines stand from the screen's, in pixels, each way below a cell. */
    static juce::Point<float> gridOffsetOf (float zoomToUse, juce::Point<float> translationToUse) noexcept
    {
        const auto m = [] (float a)
        {
            const auto wrapped = a >= 0.0f ? a : cellSize - std::fmod (-a, cellSize);
            return std::fmod (wrapped, cellSize);
        };
        return { m (zoomToUse * translationToUse.x), m (zoomToUse * translationToUse.y) };
    }

    juce::Point<float> gridOffset() const noexcept { return gridOffsetOf (zoom, translation); }

    /** The part of the grid offset below a pixel: tiles drawn at one zoom fit another framing
        of that zoom when this is the same. */
    juce::Point<float> subPixel() const noexcept
    {
        const auto o = gridOffset();
        return { o.x - std::floor (o.x), o.y - std::floor (o.y) };
    }

    juce::Point<float> mapToScreen (juce::Point<float> p) const noexcept
    {
        return { zoom * (p.x + translation.x) + static_cast<float> (width) / 2.0f,
                 zoom * (p.y + translation.y) + static_cast<float> (height) / 2.0f };
    }

    juce::Point<float> screenToMap (juce::Point<float> s) const noexcept
    {
        return { (s.x - static_cast<float> (width) / 2.0f) / zoom - translation.x,
                 (s.y - static_cast<float> (height) / 2.0f) / zoom - translation.y };
    }

    juce::Point<float> mapToGrid (juce::Point<float> p) const noexcept
    {
        const juce::Point<float> s (zoom * (p.x + translation.x) + static_cast<float> (width) / 2.0f,
                                    zoom * (p.y + translation.y) + static_cast<float> (height) / 2.0f);
        const auto o = gridOffset();
        return { (s.x - static_cast<float> (width) / 2.0f - std::floor (o.x)) / cellSize + static_cast<float> (gridMargin)
                     + static_cast<float> (columns) / 2.0f,
                 (s.y - static_cast<float> (height) / 2.0f - std::floor (o.y)) / cellSize + static_cast<float> (gridMargin)
                     + static_cast<float> (rows) / 2.0f };
    }

    juce::Point<float> gridToScreen (juce::Point<float> g) const noexcept
    {
        const auto o = gridOffset();
        return { (g.x - static_cast<float> (columns) / 2.0f - static_cast<float> (gridMargin)) * cellSize + o.x
                     + static_cast<float> (width) / 2.0f,
                 (g.y - static_cast<float> (rows) / 2.0f - static_cast<float> (gridMargin)) * cellSize + o.y
                     + static_cast<float> (height) / 2.0f };
    }

    /** The cell a map position falls into. */
    juce::Point<int> cellOf (juce::Point<float> p) const noexcept
    {
        const auto g = mapToGrid (p);
        return { static_cast<int> (std::floor (g.x)), static_cast<int> (std::floor (g.y)) };
    }

    /** The screen corner of a cell, in whole pixels, as the frame stamps it. */
    juce::Point<int> cornerOf (int column, int row) const noexcept
    {
        const auto corner = gridToScreen ({ static_cast<float> (column), static_cast<float> (row) });
        return { static_cast<int> (std::floor (corner.x)), static_cast<int> (std::floor (corner.y)) };
    }
};
} // namespace view
