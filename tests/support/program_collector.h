// Every shader program below a node, for tests that check they link.
#pragma once

#include <vector>

#include <osg/Geode>
#include <osg/NodeVisitor>
#include <osg/Program>

namespace kst_test {

// Every program with shaders below a node, from the state sets of nodes and drawables.
struct ProgramCollector : osg::NodeVisitor {
    ProgramCollector() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void collect(osg::StateSet* ss) {
        if (auto* p = ss ? dynamic_cast<osg::Program*>(ss->getAttribute(osg::StateAttribute::PROGRAM)) : nullptr)
            if (p->getNumShaders() > 0) programs.push_back(p);
    }
    void apply(osg::Node& node) override {
        collect(node.getStateSet());
        traverse(node);
    }
    void apply(osg::Geode& geode) override {
        collect(geode.getStateSet());
        for (unsigned i = 0; i < geode.getNumDrawables(); ++i) collect(geode.getDrawable(i)->getStateSet());
        traverse(geode);
    }
    std::vector<osg::Program*> programs;
};

}  // namespace kst_test
