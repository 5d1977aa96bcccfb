#include "Pack_Animation.h"

#include "Pack_ObjectTypes.h"

void Pack_WriteTMLN(PackForm& form, const std::vector<std::optional<PackTimeline>>& timelines)
{
    if (timelines.empty()) {
        form.WriteEmptyChunk("TMLN");
        return;
    }
    form.BeginChunk("TMLN");
    const std::vector<PackLabel> records = form.OffsetList(timelines);
    for (size_t i = 0; i < timelines.size(); ++i) {
        if (!timelines[i]) continue;
        const PackTimeline& t = *timelines[i];
        form.PlaceLabel(records[i]);
        form.StringRef(t.name);
        form.I32(static_cast<int32_t>(t.moments.size()));
        std::vector<PackLabel> events;
        for (const PackMoment& m : t.moments) {
            form.I32(m.step);
            events.push_back(form.NewLabel());
            form.LabelRef(events.back());
        }
        for (size_t k = 0; k < t.moments.size(); ++k) {
            form.PlaceLabel(events[k]);
            Pack_WriteEventActions(form, t.moments[k].codeIndex);
        }
    }
    form.EndChunk();
}

void Pack_WriteSEQN(PackForm& form) { form.WriteEmptyChunk("SEQN"); }
void Pack_WriteACRV(PackForm& form) { form.WriteEmptyChunk("ACRV"); }
