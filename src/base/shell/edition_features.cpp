/*
 * Answers from the edition's feature set; a value that matches no case counts as offering
 * everything.
 */
#include "base/shell/edition_features.h"

bool editionOffers(Flavor edition, Feature f)
{
    switch (edition.value) {
    case Flavor::hobbet:
        return true;
    case Flavor::lumora:
        return Flavor::lumoraFeatures().contains(f);
    case Flavor::mossby:
        return Flavor::mossbyFeatures().contains(f);
    }
    return true;
}
