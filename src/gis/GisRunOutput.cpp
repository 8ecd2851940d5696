/*
 * Ties a GIS writer to a run's parser for the life of one object: the constructor builds the
 * writer from the request and points the parser at it, and finish() takes the pointer back before
 * closing the output and gathering its results.
 */
#include "gis/GisRunOutput.h"

#include <string>
#include <utility>

#include "gis/GpkgOutput.h"
#include "gis/PlaneRectangular.h"
#include "platform/Paths.h"

namespace kelvorin::gis {

namespace {

GisOptions OptionsFor(const ConversionRun& run, const RunRequest& request) {
    GisOptions options;
    options.merged = request.mode == ConversionMode::Merged;
    options.datum = request.datum;
    options.heights = request.heights;
    options.format = request.format == OutputFormat::Shapefile ? GisFormat::kShapefile : GisFormat::kGeoPackage;
    // Kept as a pointer and read when an output closes and its styles are written.
    options.symbols = &run.strokes.symbols;
    return options;
}

class GisRunOutput final : public FeatureOutput {
public:
    GisRunOutput(ConversionRun& run, const RunRequest& request)
        : run_(run),
          datum_(request.datum),
          shapefiles_(request.format == OutputFormat::Shapefile),
          output_(run.directory, OptionsFor(run, request)) {
        run_.parser.output = &output_;
        run_.parser.elementInfo = true;
    }
    ~GisRunOutput() override { detach(); }

    int epsgOfZone(int zone) const override { return PlaneRectangularEpsg(datum_, zone); }
    EntityCounts lastCounts() const override { return output_.lastCounts(); }
    std::string extension() const override { return shapefiles_ ? "" : ".gpkg"; }

    FeatureOutputEnd finish() override {
        detach();
        FeatureOutputEnd end;
        end.merged = output_.finish();
        // DMmap1 is also the name writeSheet() gives the merged output; both must change together.
        end.mergedPath = platform::MakePath("DXF", output_.outputName("DMmap1"));
        end.problem = output_.lastError();
        end.epsgCodes = output_.epsgCodes();
        return end;
    }

private:
    // Runs from finish() and again from the destructor; the comparison leaves an output that has
    // replaced this one in place.
    void detach() {
        if (run_.parser.output == &output_) run_.parser.output = nullptr;
    }

    ConversionRun& run_;
    Datum datum_;
    bool shapefiles_;
    GpkgOutput output_;
};

}  // namespace

std::unique_ptr<FeatureOutput> AttachGisOutput(ConversionRun& run, const RunRequest& request) {
    return std::make_unique<GisRunOutput>(run, request);
}

}  // namespace kelvorin::gis
