<?xml version="1.0" encoding="utf-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <!-- Reads a document through a platform redirect to a third party. -->
  <xsl:template match="/">
    <html><body><xsl:value-of select="document('https://learn.mivora.example/redirect?to=https%3A%2F%2Ffiles.unpinned.example%2Fecho-headers%3Fm%3Dxslt-load')"/></body></html>
  </xsl:template>
</xsl:stylesheet>
