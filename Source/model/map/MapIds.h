#pragma once

#include <juce_core/juce_core.h>

/** The property and type names of the map models' value trees, one table per model. Host
    projects and map files store them, so the texts stay as they were first written,
    misspellings included ("has_performed_intial_zoom"). Read them only once static
    initialisation is over: no other static object is made from them. */
namespace model::ids
{
/** The open map, model::Map. */
namespace map
{
inline const juce::Identifier dataViewX { "data_view_x" };
inline const juce::Identifier dataViewY { "data_view_y" };
inline const juce::Identifier dataViewZoom { "data_view_zoom" };
inline const juce::Identifier showWeightsOnMap { "show_weights_on_map" };
inline const juce::Identifier showCategoryColours { "show_category_colours" };
inline const juce::Identifier library { "library" };
inline const juce::Identifier libraryFirstDisplay { "library_first_display" };
inline const juce::Identifier hasPerformedInitialZoom { "has_performed_intial_zoom" };
inline const juce::Identifier triggerOnHover { "trigger_on_hover" };
inline const juce::Identifier isCloudMap { "is_cloud_map" };
inline const juce::Identifier cloudDownloadProgress { "cloud_download_progress" };
inline const juce::Identifier loadingState { "loading_state" };
inline const juce::Identifier mapMode { "map_mode" };
inline const juce::Identifier mapFiltersShowHide { "map_filters_show_hide" };
} // namespace map

/** The map library, model::Library. */
namespace library
{
inline const juce::Identifier libraryFocus { "library_focus" };
inline const juce::Identifier libraryFocusScreenX { "library_focus_screen_x" };
inline const juce::Identifier libraryFocusScreenY { "library_focus_screen_y" };
} // namespace library

/** One map of the library, model::LibraryElement: the model its map file stores. */
namespace libraryElement
{
inline const juce::Identifier colour1 { "colour_1" };
inline const juce::Identifier colour2 { "colour_2" };
inline const juce::Identifier colour3 { "colour_3" };
inline const juce::Identifier name { "name" };
inline const juce::Identifier acronym { "acronym" };
inline const juce::Identifier path { "path" };
inline const juce::Identifier analysisProgress { "analysis_progress" };
inline const juce::Identifier analysisRunning { "analysis_running" };
inline const juce::Identifier analysisPause { "analysis_pause" };
inline const juce::Identifier analysisProgressMessage { "analysis_progress_message" };
inline const juce::Identifier shouldReanalyze { "should_reanalyze" };
inline const juce::Identifier forceFullReanalyze { "force_full_reanalyze" };
inline const juce::Identifier uuid { "uuid" };
inline const juce::Identifier isLoaded { "is_loaded" };
inline const juce::Identifier onlyDrums { "only_drums" };
inline const juce::Identifier analyzeWithFileHinting { "analyze_with_file_hinting" };
inline const juce::Identifier analyzeAllowAll { "analyze_allow_all" };
inline const juce::Identifier analysisDate { "analysis_date" };
inline const juce::Identifier fileFormats { "file_formats" };
inline const juce::Identifier readOnly { "read_only" };
} // namespace libraryElement

/** The open map's filters, model::MapFilterModel. */
namespace mapFilter
{
inline const juce::Identifier totalSampleCount { "total_sample_count" };
inline const juce::Identifier filteredSampleCount { "filtered_sample_count" };
inline const juce::Identifier filterActive { "filter_active" };
} // namespace mapFilter

/** The map's list mode, model::MapListModel, and the description of rows dragged out of it. */
namespace mapList
{
inline const juce::Identifier selectedListIndex { "selected_list_index" };
inline const juce::Identifier contentType { "content_type" };
inline const juce::Identifier mapIndices { "map_indices" };
/** The "content_type" of dragged map samples. */
inline constexpr const char* mapSampleDrag = "MAP_SAMPLE_DRAG";
} // namespace mapList

/** The tree of the map's sample folders that the folder filter shows and ticks. */
namespace folderTree
{
inline const juce::Identifier rootType { "FolderTreeRoot" };
inline const juce::Identifier itemType { "FolderItem" };
inline const juce::Identifier rootFolder { "root_folder" };
inline const juce::Identifier subFolder { "sub_folder" };
inline const juce::Identifier folderHash { "folder_hash" };
inline const juce::Identifier openState { "open_state" };
inline const juce::Identifier sampleCount { "sample_count" };
inline const juce::Identifier isChecked { "is_checked" };
inline const juce::Identifier allParentsChecked { "all_parents_checked" };
inline const juce::Identifier mixedState { "children_mixed_state" };
} // namespace folderTree

/** The map convertor, model::SampleMapConvertor. */
namespace mapConvertor
{
inline const juce::Identifier state { "state" };
} // namespace mapConvertor
} // namespace model::ids
