#include "tempo/RelatedTempos.h"

namespace vistrel {

RelatedTempoTable& TheRelatedTempos()
{
    static RelatedTempoTable table {};
    return table;
}

} // namespace vistrel
